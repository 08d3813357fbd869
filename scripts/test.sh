#!/usr/bin/env bash
# Runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# Reliability: the suite under AddressSanitizer, UndefinedBehaviorSanitizer
# and valgrind, and five minutes of the fuzzer.
scripts/test-sanitizers.sh
scripts/test-valgrind.sh
scripts/fuzz.sh 300
# The Windows leg: korvath.dll and the same suites, run under Wine.
scripts/build-windows.sh
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)"
