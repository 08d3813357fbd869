#!/usr/bin/env bash
# Builds everything and runs the benchmark: each case through eval_Pari
# and through PARI alone, in alternation, then the ratios and the resident
# memory of a long session.  Extra arguments go to Google Benchmark, e.g.
# --benchmark_filter=one_plus_one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# The whole run on one CPU, the last this shell may use: no migration
# between caches in the middle of a measurement.
cpu=$(taskset -pc $$ | sed 's/.*[:,-] *//')
exec taskset -c "$cpu" build/bench/korvath_bench --benchmark_min_time=2 "$@"
