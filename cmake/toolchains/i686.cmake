# 32-bit x86 (Debian i386, whose baseline is the i686): old PCs and 32-bit
# systems. The portable program is linked static-pie. An x86-64 kernel
# runs it as it is, so it needs no emulator here.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PICKONE_CROSS_DEBIAN_ARCH i386)
set(PICKONE_CROSS_TRIPLET i686-linux-gnu)
set(PICKONE_CROSS_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
