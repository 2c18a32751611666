#!/usr/bin/env bash
# Installs what is missing, builds the vantu program alone (not the tests) and runs it on
# the bundled sample challenge and the outputs in examples/sample-outputs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vantu
echo "Evaluating the outputs in examples/sample-outputs against the sample challenge (test-A):"
./build/vantu --expected-directory examples/sample-challenge --out-directory examples/sample-outputs
