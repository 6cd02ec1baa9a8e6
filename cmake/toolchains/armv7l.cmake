# 32-bit ARM with hardware floating point (Debian armhf, ARMv7 and later):
# Raspberry Pi 2 and later with a 32-bit system, most 32-bit ARM boards.
# The portable program is linked -static, not -static-pie: glibc's armhf
# build ships no rcrt1.o, the start file a static-pie program needs.
# Relocations are still read-only after start (GNU_RELRO); there is no
# dynamic section, so no BIND_NOW, and nothing left to bind. The package's
# program, linked to Debian's shared libraries, is position-independent.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PICKONE_CROSS_DEBIAN_ARCH armhf)
set(PICKONE_CROSS_TRIPLET arm-linux-gnueabihf)
set(PICKONE_CROSS_MULTIARCH arm-linux-gnueabihf)
set(PICKONE_CROSS_EMULATOR qemu-arm-static)
set(PICKONE_STATIC_PIE OFF)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
