# What both mingw-w64 toolchain files share: Debian's cross compilers with
# posix threads for BYTALLY_MINGW_PROCESSOR (x86_64 or i686), and the Wine
# that runs the tests, the first of BYTALLY_WINE_NAMES found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BYTALLY_MINGW_PROCESSOR})

set(triple ${BYTALLY_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One self-contained .exe each: no MinGW runtime DLL has to be found under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Without symbols: what users download stays small.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
# Tests run under Wine: Debian keeps its loaders (wine64, and wine for 32 bits)
# in /usr/lib/wine, out of PATH without the wine package.
find_program(BYTALLY_WINE NAMES ${BYTALLY_WINE_NAMES} PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BYTALLY_WINE})
