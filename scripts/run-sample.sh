#!/usr/bin/env bash
# Installs what is missing, builds Vantu and runs it on the bundled sample challenge.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Evaluating the sample challenge in examples/sample-challenge (test-A):"
./build/vantu --expected-directory examples/sample-challenge --out-directory examples/sample-challenge
