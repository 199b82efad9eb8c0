# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
set(BYTALLY_MINGW_PROCESSOR x86_64)
set(BYTALLY_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
