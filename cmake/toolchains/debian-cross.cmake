# What the toolchain files beside this one share: a build on Debian 12
# x86-64 for another processor, with Debian's cross compilers, C++ for
# pickone and C for the ncurses that the portable build makes for it
# (cmake/PortableCurses.cmake). The Debian package links the target's own
# ncurses instead, from the multiarch libncurses-dev:ARCH. Each file sets,
# then includes this:
#   CMAKE_SYSTEM_PROCESSOR     the name `uname -m` gives on the target,
#                              which names the portable tarball
#   PICKONE_CROSS_DEBIAN_ARCH  the target's Debian architecture, which
#                              names the package (Packaging.cmake)
#   PICKONE_CROSS_TRIPLET      the compilers' prefix (Debian: g++-TRIPLET)
#   PICKONE_CROSS_MULTIARCH    the folder under /usr/lib that holds the
#                              target's libraries (multiarch)
#   PICKONE_CROSS_EMULATOR     the program that runs the target's programs
#                              here, if this machine cannot (qemu-user-static)
# The hardening and lean options are those of every build (Program.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${PICKONE_CROSS_TRIPLET}-g++)
set(CMAKE_C_COMPILER ${PICKONE_CROSS_TRIPLET}-gcc)

# find_library looks in /usr/lib/MULTIARCH, never in the x86-64 folder
# (the ncurses of the portable build is found before either).
set(CMAKE_LIBRARY_ARCHITECTURE ${PICKONE_CROSS_MULTIARCH})
# pkg-config reads the target's .pc files alone: from its default path,
# FindCurses would take the x86-64 ncurses.pc.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PICKONE_CROSS_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)

# Run by the portable build's tests, in front of the program.
if(PICKONE_CROSS_EMULATOR)
  find_program(CMAKE_CROSSCOMPILING_EMULATOR ${PICKONE_CROSS_EMULATOR} REQUIRED)
endif()
