# Read by cpack as it starts each package (CPACK_PROJECT_CONFIG_FILE).
# dpkg-shlibdeps, which works out the package's Depends, reads the program
# with the objdump of the architecture that DEB_HOST_ARCH names and looks
# for its libraries in that architecture's folders first; left to this
# machine's, it would read a cross-built program only as some ELF file
# and find the libraries by their format alone.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
