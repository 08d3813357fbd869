#!/usr/bin/env bash
# Builds the native test suite with AddressSanitizer (and its leak check)
# and UndefinedBehaviorSanitizer in build-asan/, and runs it.  gcc's
# runtimes are shared libraries that the test executable loads first, so
# korvath.so and libmaplec.so, built with them too, bind to the same copy
# when the tests load the library.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVATH_SANITIZE=address,undefined >/dev/null
cmake --build build-asan --parallel "$(nproc)"
source scripts/sanitizer-env.sh
# The leak check runs at exit, when the tests have unloaded korvath.so and
# with it PARI, whose frames would then have no names for tests/lsan.supp
# to match: PARI stays loaded, behind the sanitizer runtime that must come
# first.
pari=$(sed -n 's/^PARI_LIBRARY:FILEPATH=//p' build-asan/CMakeCache.txt)
export LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(realpath "$pari")"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
