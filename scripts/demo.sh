#!/usr/bin/env bash
# Builds quarn and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
QUARNLIB="$PWD/lib" ./build/src/core/quarn < demo/demo.qrn
