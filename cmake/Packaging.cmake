# Installing and packaging.
#
# `cmake --install` puts the executable into bin/ and the manual page into
# share/man/man1/ under the prefix (GNUInstallDirs; DESTDIR is honoured).
# `cpack -G DEB` packs the same two files, but with the manual page
# gzip-compressed as Debian installs them. The compressed copy is made at
# build time and belongs to a component of its own that a plain install
# leaves out, so an install into a prefix holds only the page as written.
include(GNUInstallDirs)

set(PICKONE_MAINTAINER "pickone maintainers <pickone@example.org>"
    CACHE STRING "Maintainer named in the Debian package (\"Name <address>\")")

# The page's .TH line carries the project's version.
configure_file(docs/pickone.1.in docs/pickone.1 @ONLY)

# gzip -9n as Debian's own tools do it: best compression, and no name or
# time stamp in the header, so the same page always gives the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT docs/pickone.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf pickone.1
  WORKING_DIRECTORY docs
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/docs/pickone.1
  COMMENT "Compressing the manual page for the package"
  VERBATIM)
add_custom_target(pickone_manpage_gz ALL DEPENDS docs/pickone.1.gz)

install(TARGETS pickone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/docs/pickone.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/docs/pickone.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual_gz EXCLUDE_FROM_ALL)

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
set(CPACK_STRIP_FILES ON)
# One package from the executable and the compressed page only.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL runtime manual_gz)
include(CPack)
