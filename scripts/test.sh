#!/usr/bin/env bash
# Installs what is missing, builds Vantu twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every unit and end-to-end test in both builds; then
# runs the tests of the code that works on several threads under ThreadSanitizer, and gives
# every fuzz target of fuzz/ a short run (FUZZ_SECONDS each, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTU_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan -j "$jobs" --output-on-failure

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build -j "$jobs" --output-on-failure

# The tests labelled `threaded` (tests/CMakeLists.txt), built by the target threaded_tests.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target threaded_tests
echo "== threaded tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" -L threaded --output-on-failure

echo "== fuzz targets, ${FUZZ_SECONDS:-10} seconds each"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-10}"
