# Cross-builds for Linux on 64-bit ARM (a Raspberry Pi 3 or later with a
# 64-bit system, ARM laptops and servers) with Debian's g++-aarch64-linux-gnu;
# what is built runs here under qemu-aarch64 (package qemu-user).
set(QUORL_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORL_CROSS_PROCESSOR aarch64)
set(QUORL_DEBIAN_ARCHITECTURE arm64)
set(QUORL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
