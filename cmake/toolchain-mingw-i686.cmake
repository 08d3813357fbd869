# Cross-compiles for 32-bit Windows (the korvath.dll that 32-bit Maple
# loads) with Debian's MinGW-w64, and runs test executables under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#         -DPARI_ROOT=build-windows/pari
#
# (scripts/build-windows.sh does this, after building PARI there.)
# Wine keeps its state in $WINEPREFIX when that is set, else in the build
# folder, so a build never writes to ~/.wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KORVATH_MINGW_TRIPLE i686-w64-mingw32)
# The -posix variants have the winpthreads threading model; the -win32 ones
# lack std::mutex and std::thread, which GoogleTest needs.
set(CMAKE_C_COMPILER ${KORVATH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVATH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVATH_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${KORVATH_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVATH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Maple loads korvath.dll with nothing beside it, so libgcc, libstdc++ and
# winpthreads go inside it; -static-libstdc++ alone still leaves an import
# of libwinpthread-1.dll. Test executables likewise run under Wine without
# a search path for the MinGW runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(DEFINED ENV{WINEPREFIX})
  set(KORVATH_WINEPREFIX "$ENV{WINEPREFIX}")
else()
  set(KORVATH_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
endif()
# Mono and Gecko are not needed and would slow Wine's first start.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPREFIX=${KORVATH_WINEPREFIX}" WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml=" wine)
