# Cross-builds the 32-bit Windows program (for the PCs that still run 32-bit
# Windows 10) with mingw-w64's i686 compilers; everything else as for the
# 64-bit build. Under wine it needs the 32-bit wine (wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUORL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
