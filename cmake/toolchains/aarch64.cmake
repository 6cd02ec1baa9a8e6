# 64-bit ARM (Debian arm64): ARM servers and laptops, Raspberry Pi 3 and
# later with a 64-bit system, Linux VMs on Apple silicon. The portable
# program is linked static-pie.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PICKONE_CROSS_DEBIAN_ARCH arm64)
set(PICKONE_CROSS_TRIPLET aarch64-linux-gnu)
set(PICKONE_CROSS_MULTIARCH aarch64-linux-gnu)
set(PICKONE_CROSS_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
