# Installing and packaging.
#
# `cmake --install` puts the executable into bin/ and the manual page into
# share/man/man1/ under the prefix (GNUInstallDirs; DESTDIR is honoured).
# `cpack -G DEB` packs the same two files, but with the manual page
# gzip-compressed as Debian installs them, and adds the papers Debian asks
# of every package, /usr/share/doc/pickone/copyright and changelog.gz, with
# the users' own list of changes beside them, CHANGELOG.md.gz. The
# compressed copies are made at build time and, with the papers, belong to
# components that a plain install leaves out, so an install into a prefix
# holds only the program and the page as written.
include(GNUInstallDirs)

# The page's .TH line carries the project's version.
configure_file(docs/pickone.1.in docs/pickone.1 @ONLY)

# gzip -9n as Debian's own tools do it: best compression, and no name or
# time stamp in the header, so the same file always gives the same bytes.
# Makes OUTPUT, in the build tree, from INPUT, and builds it with `all`.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(pickone_gzip target input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP_EXECUTABLE} -9nc ${input} > ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${output} for the package")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
set(pickone_page ${CMAKE_CURRENT_BINARY_DIR}/docs/pickone.1)
pickone_gzip(pickone_manpage_gz ${pickone_page} ${pickone_page}.gz)
set(pickone_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
pickone_gzip(pickone_changelog_gz ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${pickone_changelog})
set(pickone_changes ${CMAKE_CURRENT_BINARY_DIR}/debian/CHANGELOG.md.gz)
pickone_gzip(pickone_changes_gz ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${pickone_changes})

# The copyright file in Debian's machine-readable format, with the licence
# text taken from LICENSE: each line indented by one space, an empty line
# written as " .".
file(READ LICENSE pickone_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" pickone_copyright_line "${pickone_license}")
string(FIND "${pickone_license}" "Permission is hereby granted" pickone_terms)
if(NOT pickone_copyright_line OR pickone_terms EQUAL -1)
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line or no MIT terms found")
endif()
set(PICKONE_COPYRIGHT "${CMAKE_MATCH_1}")
string(SUBSTRING "${pickone_license}" ${pickone_terms} -1 pickone_terms)
string(STRIP "${pickone_terms}" pickone_terms)
string(REPLACE "\n\n" "\n.\n" pickone_terms "${pickone_terms}")
string(REPLACE "\n" "\n " PICKONE_LICENSE_TEXT " ${pickone_terms}")
configure_file(cmake/debian/copyright.in debian/copyright @ONLY)

install(TARGETS pickone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${pickone_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
install(FILES ${pickone_page}.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual_gz EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${pickone_changelog} ${pickone_changes}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_papers EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
"pickone shows a title and a list of options as a vertical menu in the
terminal. The arrow keys move the highlight, wrapping around at either end,
and Enter prints the chosen option on standard output, so that a shell
script can let its user pick one item from a list.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PICKONE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is worked out from the binary's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-built package is for the target's architecture (the toolchain
# file names it), not this machine's, and so are the libraries its Depends
# comes from (PackageArchitecture.cmake tells dpkg-shlibdeps).
if(CMAKE_CROSSCOMPILING AND PICKONE_CROSS_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PICKONE_CROSS_DEBIAN_ARCH})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageArchitecture.cmake)
set(CPACK_STRIP_FILES ON)
# The same bytes from every packer: directory modes whatever the umask
# (files get theirs from install() above), time stamps from
# SOURCE_DATE_EPOCH, which `./dev package` sets from the last commit.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake)
# One package from the executable, the compressed page and the papers only.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL runtime manual_gz debian_papers)
include(CPack)

# The default build's suite runs one program by its path (PICKONE_BINARY);
# where this machine needs an emulator to run the package's program once it
# is installed, pickone-installed in the build folder runs it under that.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT PICKONE_PORTABLE)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pickone-installed
       CONTENT "#!/bin/sh\nexec '${CMAKE_CROSSCOMPILING_EMULATOR}' /usr/${CMAKE_INSTALL_BINDIR}/pickone \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endif()
