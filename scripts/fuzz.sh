#!/usr/bin/env bash
# Builds the libFuzzer target with clang in build-fuzz/ and runs it for a
# bounded time, from the seed corpus in tests/fuzz/corpus and what earlier
# runs kept in build-fuzz/corpus.  A finding fails the run; its input is
# left in build-fuzz/findings/.
#
#   fuzz.sh [SECONDS [WORKERS]]    (300 seconds; half the cores, at most 8)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
cores=$(nproc)
workers=${2:-$(((cores + 1) / 2 > 8 ? 8 : (cores + 1) / 2))}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVATH_SANITIZE=address,undefined -DKORVATH_FUZZ=ON -DKORVATH_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$cores" --target korvath_fuzz

source scripts/sanitizer-env.sh
# GP's alarm, which ends every long text, stops PARI wherever it is, and
# what PARI holds in malloc's memory at that moment (an output buffer,
# GMP's scratch space, a clone not yet linked) is lost, in gp as here.  The
# fuzzer would take that for leaks of its inputs: the library's own are
# for the sanitizer and valgrind legs to find, over the suites.
export ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0
# The shared sanitizer runtime must come first in the process, ahead of
# the C++ library that clang links ahead of it for libFuzzer.
export LD_PRELOAD=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)

mkdir -p build-fuzz/corpus build-fuzz/findings build-fuzz/run
# GP's default(log, 1) writes pari.log into the working directory.
cd build-fuzz/run
# -timeout: GP's alarm ends every text after a second, and an input has at
#   most 16 calls; a hang past this is a finding.
# -close_fd_mask=2: PARI's warnings; the fuzzer's and the harness's own
#   reports still come through.
# The host's timer that libFuzzer's own -timeout runs on waits while GP's
# alarm has the timer (host_guards.cpp): an evaluation that GP's alarm
# failed to end is caught by the time limit around the whole run.
timeout --kill-after=30 $((seconds + 300)) \
../tests/fuzz/korvath_fuzz -fork="$workers" -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 -close_fd_mask=2 \
    -dict=../../tests/fuzz/gp.dict -artifact_prefix=../findings/ \
    ../corpus ../../tests/fuzz/corpus </dev/null
