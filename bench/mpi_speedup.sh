#!/usr/bin/env bash
# Speed-up of the MPI build: the same structure calculation (2kpu with the
# restraints of its NEF file, N conformers by the macro calc, best half
# kept) under mpirun with 1 and with P processes. Every process calculates
# its share of the conformers (process r the conformers r+1, r+1+P, ...), so
# N conformers on N processes take one round. Reports the wall time and the
# CPU time of all processes.
#
#   bash bench/mpi_speedup.sh build-mpi/src/core/quarn [N=16] [P=8] [steps=10000]
set -euo pipefail
quarn=$(realpath "$1")
n=${2:-16}
p=${3:-8}
steps=${4:-10000}
root=$(cd "$(dirname "$0")/.." && pwd)
nef="${QUARN_DATA_DIR:-$root/data}/real/2kpu/2kpu.nef"
[ -f "$nef" ] || { echo "no data set $nef"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/speedup.qrn" <<EOM
echo := off
read nef $nef info=none
calc structures=$n keep=$((n / 2)) steps=$steps name=bundle
EOM
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
for np in 1 "$p"; do
  start=$(date +%s.%N)
  (cd "$work" && printf 'speedup\nquit\n' | QUARNLIB="$root/lib" /usr/bin/time -f "%U %S" -o "cpu-$np.txt" \
    mpirun --oversubscribe -np "$np" "$quarn" > "out-$np.txt" 2>&1)
  end=$(date +%s.%N)
  awk '{ printf "  CPU time of all processes: %.1f s\n", $1 + $2 }' "$work/cpu-$np.txt"
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  awk -v np="$np" -v t="$t" -v n="$n" 'BEGIN { printf "processes %2d: %8.1f s for %d conformers (%.1f s per conformer)\n", np, t, n, t / n }'
  eval "t$np=$t"
  cp "$work/bundle.ang" "$work/result-np$np.ang"
done
awk -v p="$p" -v a="$t1" -v b="$(eval echo "\$t$p")" 'BEGIN { printf "speed-up with %d processes over 1: %.2f\n", p, a / b }'
if cmp -s "$work/result-np1.ang" "$work/result-np$p.ang"; then
  echo "the bundles are identical"
else
  echo "the bundles differ:"
  diff "$work/result-np1.ang" "$work/result-np$p.ang" | head -20
  exit 1
fi
