# PICKONE_PORTABLE's ncurses: Debian's own ncurses source, built as static
# libraries for the target's processor with the common terminal descriptions
# compiled in as fallbacks, which curses uses only when the machine has no
# entry for TERM: the portable program then runs where there is no terminfo
# at all (a minimal container, a rescue system, an initramfs), and an entry
# on the machine still wins. Included before Curses.cmake, which then finds
# these libraries and headers first; Portable.cmake links them.
#
# Built once per processor, compiler and set of descriptions, at the first
# configure that needs it, into PICKONE_CURSES_CACHE, where every later
# build, in this clone or another, finds it again: half a minute on two
# cores, 20 s on more (ncurses' configure runs on one). The source comes from
# `apt-get source ncurses` (a deb-src line for the archive: `./dev deps
# portable` adds one) and is kept there too. Nothing of the folder it was
# built in gets into the objects, so two caches make the same program.
if(NOT PICKONE_PORTABLE)
  return()
endif()

# The descriptions carried, by the names TERM has for them. xterm-kitty is
# not in ncurses' own terminfo.src; its description is the build machine's
# (Debian: kitty-terminfo), every other one is ncurses', as Debian patches it.
set(PICKONE_FALLBACK_TERMINALS
    xterm xterm-256color
    screen screen-256color tmux tmux-256color
    linux vt100 vt220
    rxvt-unicode-256color alacritty xterm-kitty foot st-256color
    dumb)
set(pickone_machine_terminals xterm-kitty)

# ncurses is C; the toolchain file names the cross compiler.
enable_language(C)
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE pickone_curses_host
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(PICKONE_BUILD_CC NAMES gcc cc REQUIRED)
execute_process(COMMAND ${PICKONE_BUILD_CC} -dumpmachine OUTPUT_VARIABLE pickone_curses_build
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# Fallbacks are compiled with the build machine's tic and read back with its
# infocmp (Debian: ncurses-bin, which every system has).
find_program(PICKONE_TIC tic REQUIRED)
find_program(PICKONE_MAKE NAMES make gmake REQUIRED)
find_program(PICKONE_INFOCMP infocmp REQUIRED)

set(pickone_descriptions_extra)
foreach(pickone_curses_name IN LISTS pickone_machine_terminals)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TERMINFO --unset=TERMINFO_DIRS
                          ${PICKONE_INFOCMP} -x ${pickone_curses_name}
                  OUTPUT_VARIABLE pickone_curses_output RESULT_VARIABLE pickone_curses_status
                  ERROR_QUIET)
  if(NOT pickone_curses_status EQUAL 0)
    message(FATAL_ERROR "the portable build carries ${pickone_curses_name}, whose description "
                        "this machine lacks (Debian: kitty-terminfo; `./dev deps portable` "
                        "installs it)")
  endif()
  string(APPEND pickone_descriptions_extra "${pickone_curses_output}")
endforeach()

# Debian's configuration of its static libraries (debian/rules), without
# what only its packages need; optimised and hardened as the program is,
# each function in a section of its own so that the link keeps only those
# used, and no path of the build folder in the objects.
list(JOIN PICKONE_FALLBACK_TERMINALS , pickone_fallbacks)
set(pickone_curses_options
  --prefix=/usr --libdir=/usr/lib --build=${pickone_curses_build} --host=${pickone_curses_host}
  --with-build-cc=${PICKONE_BUILD_CC}
  --without-shared --with-normal --without-debug --without-profile --without-cxx-binding
  --without-ada --without-tests --without-progs --without-manpages --without-gpm
  --disable-stripping --disable-root-environ --disable-termcap --with-termlib=tinfo
  --enable-const --disable-wattr-macros --enable-overwrite --with-xterm-kbs=del
  --with-default-terminfo-dir=/etc/terminfo
  --with-terminfo-dirs=/etc/terminfo:/lib/terminfo:/usr/share/terminfo
  --with-tic-path=${PICKONE_TIC} --with-infocmp-path=${PICKONE_INFOCMP}
  --with-fallbacks=${pickone_fallbacks})
set(pickone_curses_cflags "-O2 -fstack-protector-strong -fPIE -ffunction-sections -fdata-sections")
set(pickone_curses_cppflags -D_FORTIFY_SOURCE=2)

# The source, fetched once; its Debian version names the libraries.
set(pickone_curses_source ${PICKONE_CURSES_CACHE}/source)
file(MAKE_DIRECTORY ${PICKONE_CURSES_CACHE})
file(LOCK ${PICKONE_CURSES_CACHE}/lock GUARD FILE TIMEOUT 1800)
file(GLOB pickone_curses_tree LIST_DIRECTORIES true ${pickone_curses_source}/ncurses-*)
if(NOT pickone_curses_tree)
  message(NOTICE "Fetching Debian's ncurses source into ${pickone_curses_source}")
  find_program(PICKONE_APT_GET apt-get)
  if(NOT PICKONE_APT_GET)
    message(FATAL_ERROR "the portable build makes its ncurses from Debian's source, "
                        "which apt-get fetches, and there is no apt-get here")
  endif()
  file(REMOVE_RECURSE ${pickone_curses_source}.part)
  file(MAKE_DIRECTORY ${pickone_curses_source}.part)
  execute_process(COMMAND ${PICKONE_APT_GET} source -qq --only-source ncurses
                  WORKING_DIRECTORY ${pickone_curses_source}.part
                  OUTPUT_VARIABLE pickone_curses_output ERROR_VARIABLE pickone_curses_output
                  RESULT_VARIABLE pickone_curses_status)
  file(GLOB pickone_curses_tree LIST_DIRECTORIES true ${pickone_curses_source}.part/ncurses-*)
  if(NOT pickone_curses_status EQUAL 0 OR NOT pickone_curses_tree)
    message(FATAL_ERROR "`apt-get source ncurses` failed (it needs a deb-src line for the "
                        "archive, which `./dev deps portable` adds, and dpkg-dev):\n"
                        "${pickone_curses_output}")
  endif()
  file(RENAME ${pickone_curses_source}.part ${pickone_curses_source})
  file(GLOB pickone_curses_tree LIST_DIRECTORIES true ${pickone_curses_source}/ncurses-*)
endif()
file(STRINGS ${pickone_curses_tree}/debian/changelog pickone_curses_version LIMIT_COUNT 1
     REGEX "^ncurses \\(")
string(REGEX REPLACE "^ncurses \\(([^)]*)\\).*" "\\1" pickone_curses_version
       "${pickone_curses_version}")

# Everything that makes the libraries differ names their folder: the
# compiler, and the infocmp that writes the descriptions out, among them.
execute_process(COMMAND ${CMAKE_C_COMPILER} --version OUTPUT_VARIABLE pickone_cc_version)
execute_process(COMMAND ${PICKONE_INFOCMP} -V OUTPUT_VARIABLE pickone_infocmp_version)
string(SHA256 pickone_curses_key "${pickone_curses_version}\n${pickone_cc_version}\n\
${pickone_infocmp_version}\n${pickone_curses_options}\n${pickone_curses_cflags}\n\
${pickone_curses_cppflags}\n${pickone_descriptions_extra}")
string(SUBSTRING ${pickone_curses_key} 0 12 pickone_curses_key)
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" pickone_curses_processor)
set(PICKONE_CURSES_PREFIX "${PICKONE_CURSES_CACHE}/ncurses-${pickone_curses_version}-\
${pickone_curses_processor}-${pickone_curses_key}")

if(NOT EXISTS ${PICKONE_CURSES_PREFIX}/done)
  message(NOTICE "Building ncurses ${pickone_curses_version} with fallbacks for "
                 "${pickone_curses_processor} into ${PICKONE_CURSES_PREFIX}")
  set(pickone_curses_work ${PICKONE_CURSES_PREFIX}.build)
  file(REMOVE_RECURSE ${pickone_curses_work} ${PICKONE_CURSES_PREFIX})
  file(MAKE_DIRECTORY ${pickone_curses_work}/build)
  # ncurses' terminfo.src, with the descriptions taken from this machine.
  file(READ ${pickone_curses_tree}/misc/terminfo.src pickone_curses_descriptions)
  file(WRITE ${pickone_curses_work}/terminfo.src
       "${pickone_curses_descriptions}${pickone_descriptions_extra}")
  set(pickone_curses_environment
      "CFLAGS=${pickone_curses_cflags} -ffile-prefix-map=${PICKONE_CURSES_CACHE}=."
      CPPFLAGS=${pickone_curses_cppflags} CC=${CMAKE_C_COMPILER})
  if(CMAKE_CROSSCOMPILING)
    # What configure cannot find out by running a test program (as
    # debian/rules sets it for every Debian processor).
    list(APPEND pickone_curses_environment "cf_cv_type_of_bool=unsigned char"
                cf_cv_working_poll=yes)
  endif()
  cmake_host_system_information(RESULT pickone_curses_jobs QUERY NUMBER_OF_LOGICAL_CORES)
  set(pickone_curses_log ${pickone_curses_work}/log)
  # configure, then the headers and the two libraries alone, installed
  # into the folder that names them.
  set(pickone_curses_steps configure build-include build-ncurses install-include install-ncurses)
  foreach(pickone_curses_step IN LISTS pickone_curses_steps)
    if(pickone_curses_step STREQUAL configure)
      set(pickone_curses_command ${CMAKE_COMMAND} -E env ${pickone_curses_environment}
          ${pickone_curses_tree}/configure ${pickone_curses_options}
          --with-database=${pickone_curses_work}/terminfo.src)
    elseif(pickone_curses_step STREQUAL build-include)
      set(pickone_curses_command ${PICKONE_MAKE} -j${pickone_curses_jobs} -C include)
    elseif(pickone_curses_step STREQUAL build-ncurses)
      set(pickone_curses_command ${PICKONE_MAKE} -j${pickone_curses_jobs} -C ncurses)
    elseif(pickone_curses_step STREQUAL install-include)
      set(pickone_curses_command ${PICKONE_MAKE} -C include install
          DESTDIR=${PICKONE_CURSES_PREFIX})
    else()
      set(pickone_curses_command ${PICKONE_MAKE} -C ncurses install.libs
          DESTDIR=${PICKONE_CURSES_PREFIX})
    endif()
    execute_process(COMMAND ${pickone_curses_command}
                    WORKING_DIRECTORY ${pickone_curses_work}/build
                    OUTPUT_VARIABLE pickone_curses_output ERROR_VARIABLE pickone_curses_output
                    RESULT_VARIABLE pickone_curses_status)
    file(APPEND ${pickone_curses_log} "${pickone_curses_output}")
    if(NOT pickone_curses_status EQUAL 0)
      file(REMOVE_RECURSE ${PICKONE_CURSES_PREFIX})
      message(FATAL_ERROR "building ncurses failed at its ${pickone_curses_step} step; "
                          "its output is in ${pickone_curses_log}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${pickone_curses_work})
  file(TOUCH ${PICKONE_CURSES_PREFIX}/done)
endif()
file(LOCK ${PICKONE_CURSES_CACHE}/lock RELEASE)

list(PREPEND CMAKE_PREFIX_PATH ${PICKONE_CURSES_PREFIX}/usr)
