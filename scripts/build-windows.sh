#!/usr/bin/env bash
# Builds korvath.dll, the stand-in maplec.dll, the runner and the tests for
# 32-bit Windows with MinGW-w64, in build-windows/.  PARI is cross-built
# once into build-windows/pari and kept there.  Wine, which runs PARI's
# configure probes and the test programs, keeps its prefix in
# build-windows/wineprefix.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build-windows
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
scripts/build-pari-mingw.sh "$build/pari"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-i686.cmake" -DPARI_ROOT="$build/pari" "$@"
cmake --build "$build" --parallel "$(nproc)"
