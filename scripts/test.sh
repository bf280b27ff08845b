#!/usr/bin/env bash
# Builds and tests every configuration: the one-process build (unit and
# end-to-end tests), the MPI build (all tests, end-to-end also under
# mpirun, the fuzz check's MPI family, also against the one-process build),
# and the sanitizer build (unit and end-to-end tests, fuzz check).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export OMPI_MCA_rmaps_base_oversubscribe=1

# Our code builds without warnings: every build here stops at one
# (QUARN_WERROR; the installed libraries' headers do not count).
run() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DQUARN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The three builds take about 9 GB beside the clone. On a fuller disk the
# run still starts, but many tests then fail on writes the disk refuses, so
# say beforehand how much is missing.
have_kb=$(df -Pk . | awk 'NR == 2 {print $4}')
built_kb=$({ du -sk build build-mpi build-asan 2>/dev/null || true; } | awk '{s += $1} END {print s + 0}')
need_kb=$((10 * 1024 * 1024 - built_kb))
if [ "$have_kb" -lt "$need_kb" ]; then
  echo "== warning: $((have_kb / 1024)) MB free here, the builds need about $((need_kb / 1024)) MB more;" \
       "tests may fail on writes (\"No space left on device\")"
fi

echo "== the layers of docs/ARCHITECTURE.md"
python3 scripts/check_layers.py

echo "== standard residue library is up to date with its generator"
bash tools/check_stdlib.sh

echo "== one-process build"
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_BUILD_BENCH=ON
(cd build && ctest -j "$jobs" --output-on-failure --output-junit "$PWD/ctest.xml")
python3 scripts/list_skipped.py build/ctest.xml "one-process build"
echo "== benchmarks, short mode"
for b in build/bench/bench_*; do
  QUARN_BENCH_STEPS=300 "$b" --benchmark_min_time=0.1
done

echo "== MPI build"
run build-mpi -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_MPI=ON
(cd build-mpi && ctest -j "$jobs" --output-on-failure --output-junit "$PWD/ctest.xml")
python3 scripts/list_skipped.py build-mpi/ctest.xml "MPI build"
echo "== fuzz check, MPI family (MPI build under mpirun -np 1, 2 and 3, and against the one-process build; seed 1, a fixed number of cases)"
python3 tests/fuzz/fuzz.py --ci --families mpi --serial build/src/core/quarn --keep build-mpi/fuzz-findings \
  build-mpi/src/core/quarn

echo "== sanitizer build (unit and end-to-end tests)"
run build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARN_SANITIZE=ON
(cd build-asan && ctest -j "$jobs" -L "unit|e2e" --output-on-failure --output-junit "$PWD/ctest.xml")
python3 scripts/list_skipped.py build-asan/ctest.xml "sanitizer build"

echo "== fuzz check (sanitizer build, seed 1, a fixed number of cases per family)"
python3 tests/fuzz/fuzz.py --ci --keep build-asan/fuzz-findings build-asan/src/core/quarn
