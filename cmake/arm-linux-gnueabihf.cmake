# Cross-builds for Linux on 32-bit ARM with Debian's g++-arm-linux-gnueabihf:
# Debian's armhf, ARMv7 with a hardware FPU (a Raspberry Pi 2 or later on a
# 32-bit system; not the ARMv6 Pi 1 or Zero). What is built runs here under
# qemu-arm (package qemu-user).
set(QUORL_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUORL_CROSS_PROCESSOR armv7l)
set(QUORL_DEBIAN_ARCHITECTURE armhf)
set(QUORL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
