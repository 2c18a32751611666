#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS seconds (default 60), starting from its seed corpus in
# fuzz/corpus/<target>/. Fails on the first crash, leak, sanitizer report or timeout; the
# input that caused it is kept in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [SECONDS]
#
# FUZZ_JOBS targets run at a time (default 4); FUZZ_TARGETS picks targets by name
# (default: all). New inputs that a run finds go to build-fuzz/corpus/<target>/, never into
# the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${FUZZ_JOBS:-4}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTU_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

targets=${FUZZ_TARGETS:-$(cd fuzz && ls ./*_fuzzer.cpp | sed 's|^\./||; s|_fuzzer\.cpp$||')}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Runs one target; its log is build-fuzz/logs/<target>.log.
run_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
}

failed=()
running=0
declare -A pids
for target in $targets; do
  run_target "$target" &
  pids[$target]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done

echo "target            seconds   executions   result"
for target in $targets; do
  result=ok
  wait "${pids[$target]}" || result=FAILED
  log="$build/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  printf '%-17s %7s %12s   %s\n' "$target" "${time:-?}" "${runs:-?}" "$result"
  if [ "$result" != ok ]; then
    failed+=("$target")
    grep -E "ERROR|SUMMARY|property violated|Test unit written|timeout" "$log" | head -20 >&2 || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/findings/, logs in $build/logs/)" >&2
  exit 1
fi
