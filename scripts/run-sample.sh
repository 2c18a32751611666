#!/usr/bin/env bash
# Installs what is missing, builds Vantu and runs it on the bundled sample challenge.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
./build/vantu --version
