# Cross-builds the Windows program with mingw-w64 on Linux. The -posix
# compilers have std::thread and std::mutex (the plain names are the win32
# threads variant, which lacks them); -static makes an exe that needs
# nothing but Windows itself. Programs built here run under wine, in a wine
# prefix inside the build folder, so tests and try_run work as on Windows.
# This file is the 64-bit build's; mingw-w64-i686.cmake names the 32-bit
# compilers and includes it.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT QUORL_MINGW_TRIPLE)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(QUORL_MINGW_TRIPLE x86_64-w64-mingw32)
endif()
# The zip's name says which Windows it is for.
if(QUORL_MINGW_TRIPLE MATCHES "^i686")
  set(QUORL_WINDOWS_BITS win32)
else()
  set(QUORL_WINDOWS_BITS win64)
endif()
set(CMAKE_C_COMPILER ${QUORL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine)
