# Every switch of the build, in one place that is read before anything
# uses one. The files that act on them say what each one changes.
#
# PICKONE_STATIC_RUNTIME  Program.cmake: the C++ runtime linked into pickone;
#                         a distribution that keeps one shared libstdc++ for
#                         all its programs turns it off. The portable build
#                         links everything statically and ignores it.
# PICKONE_SANITIZE        Sanitize.cmake: AddressSanitizer and UBSan for
#                         everything built here.
# PICKONE_PORTABLE        Portable.cmake and PortableArchive.cmake: one static
#                         executable and its tarball, and nothing more.
# PICKONE_STATIC_PIE      Portable.cmake: the portable executable linked
#                         -static-pie; off, plain -static, for a C library
#                         without a static-pie start file (armv7l's toolchain
#                         file turns it off).
# PICKONE_CURSES_CACHE    PortableCurses.cmake: where the portable build keeps
#                         the ncurses it builds, for every clone to reuse.
# PICKONE_BUILD_BENCH     bench/: print_options_bench too, which needs Google
#                         Benchmark (the driver and the floors are built with
#                         the tests in any case).
# PICKONE_MAINTAINER      Packaging.cmake: the Debian package's Maintainer.
# PICKONE_UNICODE_DIR     UnicodeTables.cmake: where the Unicode Character
#                         Database's files are (declared there).
option(PICKONE_STATIC_RUNTIME "Link the C++ runtime into pickone (OFF: use the shared libstdc++)" ON)
option(PICKONE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PICKONE_PORTABLE "Build pickone as one static executable and pack it in a tarball" OFF)
option(PICKONE_STATIC_PIE "Link the portable pickone -static-pie (OFF: -static)" ON)
if(DEFINED ENV{XDG_CACHE_HOME})
  set(pickone_cache_home $ENV{XDG_CACHE_HOME})
else()
  set(pickone_cache_home $ENV{HOME}/.cache)
endif()
set(PICKONE_CURSES_CACHE ${pickone_cache_home}/pickone
    CACHE PATH "Where the portable build keeps the ncurses it builds, for every clone to reuse")
option(PICKONE_BUILD_BENCH "Build every benchmark, print_options_bench too (needs Google Benchmark)" OFF)
set(PICKONE_MAINTAINER "pickone maintainers <pickone@example.org>"
    CACHE STRING "Maintainer named in the Debian package (\"Name <address>\")")
