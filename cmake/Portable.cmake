# PICKONE_PORTABLE: pickone as one static executable, position-independent
# (-static-pie) where the C library allows, that runs on any Linux of its
# processor, with the C library, the C++ runtime, ncurses and its terminfo
# library linked in, the common terminal descriptions among them
# (PortableCurses.cmake). Included before Program.cmake, whose hardening and
# lean options it keeps; PortableArchive.cmake checks the result and packs it.
if(NOT PICKONE_PORTABLE)
  return()
endif()
if(PICKONE_SANITIZE)
  message(FATAL_ERROR "PICKONE_PORTABLE cannot be combined with PICKONE_SANITIZE: "
                      "the sanitizers' runtimes are not linked statically")
endif()

# The static libraries that PortableCurses.cmake built with the fallbacks,
# and their own headers; the names of the descriptions they carry go to the
# program, which names them when TERM is none of them.
set(pickone_curses_archives ${PICKONE_CURSES_PREFIX}/usr/lib/libncurses.a
                            ${PICKONE_CURSES_PREFIX}/usr/lib/libtinfo.a)
set_property(TARGET pickone_curses PROPERTY INTERFACE_LINK_LIBRARIES ${pickone_curses_archives})
set_property(TARGET pickone_curses PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${PICKONE_CURSES_PREFIX}/usr/include)
list(JOIN PICKONE_FALLBACK_TERMINALS ", " pickone_carried)
target_compile_definitions(pickone_curses
                           INTERFACE "PICKONE_CARRIED_TERMINALS=\"${pickone_carried}\"")

# -static-pie links the C++ runtime in with everything else (so does
# -static). Beside it, -static-libstdc++ makes g++ 12 link the shared C
# library after all, so Program.cmake's option for the runtime is off here.
set(PICKONE_STATIC_RUNTIME OFF)

# Position-independent where the C library has the start file for it
# (rcrt1.o); a toolchain whose C library has none (cmake/toolchains/armv7l.cmake)
# turns this off, and the program is linked plain -static.
if(PICKONE_STATIC_PIE)
  set(pickone_static_link -static-pie)
else()
  set(pickone_static_link -static)
endif()

# CMake links a position-independent executable with its own PIE option
# (-pie) after the target's link options, which would undo a -static-pie
# given there; so here the PIE link option itself is the static one. The
# compile options stay -fPIE and -fPIC.
include(CheckLinkerFlag)
check_linker_flag(CXX ${pickone_static_link} PICKONE_LINKS_STATIC)
if(NOT PICKONE_LINKS_STATIC)
  message(FATAL_ERROR "the toolchain cannot link with ${pickone_static_link} "
                      "(the static C library is missing; Debian: libc6-dev)")
endif()
set(CMAKE_CXX_LINK_OPTIONS_PIE ${pickone_static_link})
