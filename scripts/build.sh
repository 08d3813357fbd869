#!/usr/bin/env bash
# Builds korvath.so, the stand-in host, the runner, the tests and the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVATH_BENCH=ON "$@"
cmake --build build --parallel "$(nproc)"
