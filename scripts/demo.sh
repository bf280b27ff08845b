#!/usr/bin/env bash
# Builds the program quarn (only the program: no tests, no benchmarks) and
# runs the demo in a scratch directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quarn -j "$(nproc)"
root=$PWD
work=$(mktemp -d)
cp demo/demo.seq demo/demo.upl demo/demo.aco demo/demo.qrn "$work"/
cd "$work"
printf 'demo\nquit\n' | QUARNLIB="$root/lib" "$root/build/src/core/quarn"
echo "Demo files are in $work"
