# What Debian's cross toolchains share; included by a toolchain file that
# has set QUORL_CROSS_TRIPLE (aarch64-linux-gnu), QUORL_CROSS_PROCESSOR and
# QUORL_DEBIAN_ARCHITECTURE (arm64) and QUORL_QEMU (qemu-aarch64). The
# compilers are Debian's g++-TRIPLE packages; the target's C library is in
# /usr/TRIPLE (libc6-ARCH-cross), where qemu-user finds it too, so that the
# tests and try_run run here under emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUORL_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${QUORL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORL_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QUORL_DEBIAN_ARCHITECTURE ${QUORL_DEBIAN_ARCHITECTURE} CACHE STRING "Debian architecture of the package")
find_program(QUORL_QEMU_PROGRAM ${QUORL_QEMU})
if(QUORL_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORL_QEMU_PROGRAM} -L /usr/${QUORL_CROSS_TRIPLE})
endif()
