#!/usr/bin/env bash
# Runs the native test suite of scripts/build.sh under valgrind's memcheck,
# sharded across the cores.  Any memory error, and any block definitely or
# indirectly lost, fails the run; tests/valgrind.supp names the only losses
# let through.  The long sessions are left out for time.
#
#   test-valgrind.sh [BUILD_DIR]    (build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
logs=$build/valgrind
mkdir -p "$logs"
shards=$(nproc)

# The tests that need the whole address space to themselves skip.
export KORVATH_UNDER_VALGRIND=1
export GTEST_FILTER='-LongSession.*:LongRun.*'
export GTEST_TOTAL_SHARDS=$shards

pids=()
for ((shard = 0; shard < shards; shard++)); do
  GTEST_SHARD_INDEX=$shard valgrind --tool=memcheck --error-exitcode=99 \
      --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect --keep-debuginfo=yes \
      --suppressions=tests/valgrind.supp --log-file="$logs/shard-$shard.log" \
      "$build/tests/korvath_tests" >"$logs/shard-$shard.out" 2>&1 &
  pids+=($!)
done

failed_shards=0
for ((shard = 0; shard < shards; shard++)); do
  if ! wait "${pids[shard]}"; then
    failed_shards=$((failed_shards + 1))
    echo "valgrind shard $shard of $shards failed:"
    tail -c 4000 "$logs/shard-$shard.out"; echo
    cat "$logs/shard-$shard.log"
  fi
done
# gtest's summary of each shard: "[  PASSED  ] 8 tests.", "2 FAILED TESTS".
sum_of() { { grep -oh "$1" "$logs"/shard-*.out || true; } | awk "{ s += \$$2 } END { print s + 0 }"; }
echo "valgrind: $(sum_of 'PASSED  \] [0-9]\+' NF) passed, $(sum_of '[0-9]\+ FAILED TEST' 1) failed"
if ((failed_shards)); then
  echo "valgrind: memory errors or losses in $failed_shards of $shards shards"
  exit 1
fi
