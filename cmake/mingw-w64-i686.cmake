# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (posix threads).
set(BYTALLY_MINGW_PROCESSOR i686)
set(BYTALLY_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
