#!/usr/bin/env bash
# CPU time of one conformer of 2kpu (the restraints of its NEF file, the
# protocol macro anneal) for a given quarn binary and its macro library, so
# that two builds (the code before and after a change) are measured alike on
# a loaded machine: user + system time of each run, one run per seed, and
# the final target function. A conformer that stops with an error (a
# torsion angle that jumps, for instance) is reported with its error and
# left out of the mean, which is over the conformers that finished.
#
#   bash bench/conformer_cpu.sh quarn libdir [steps=10000] [seeds=1 2 3]
#
# With QUARN_CALLGRIND=1 each run goes under valgrind --tool=callgrind (the
# instruction count does not depend on the load); the output files
# callgrind.out.<seed> stay in the current directory.
set -euo pipefail
quarn=$(realpath -e "$1")
lib=$(realpath "$2")
steps=${3:-10000}
shift $(($# < 3 ? $# : 3))
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
root=$(cd "$(dirname "$0")/.." && pwd)
nef="${QUARN_DATA_DIR:-$root/data}/real/2kpu/2kpu.nef"
[ -f "$nef" ] || { echo "no data set $nef"; exit 77; }
out=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=0
done_runs=0
stopped=0
for seed in "${seeds[@]}"; do
  printf 'read nef %s info=none\nanneal seed=%s steps=%s\nprint "tf=$tf"\n' "$nef" "$seed" "$steps" \
    > "$work/conformer.qrn"
  run=("$quarn")
  if [ "${QUARN_CALLGRIND:-0}" = 1 ]; then
    run=(valgrind --tool=callgrind "--callgrind-out-file=$out/callgrind.out.$seed" "$quarn")
  fi
  status=0
  (cd "$work" && printf 'conformer\nquit\n' |
    QUARNLIB="$lib" /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "${run[@]}" > "$work/out.txt" 2>&1) || status=$?
  # time puts a line about a non-zero exit status before its own.
  cpu=$(tail -1 "$work/cpu.txt" | awk '{ printf "%.2f", $1 + $2 }')
  tf=$(grep -o 'tf=[^ ]*' "$work/out.txt" | tail -1 || true)
  if [ "$status" -ne 0 ] || [ -z "$tf" ]; then
    why=$(grep -m1 -o '\*\*\* ERROR: .*' "$work/out.txt" || echo "exit status $status")
    echo "seed $seed: $cpu s CPU, stopped ($why), not in the mean"
    stopped=$((stopped + 1))
    continue
  fi
  echo "seed $seed: $cpu s CPU, $tf"
  total=$(awk -v a="$total" -v b="$cpu" 'BEGIN { print a + b }')
  done_runs=$((done_runs + 1))
done
[ "$done_runs" -gt 0 ] || { echo "no conformer finished"; exit 1; }
awk -v t="$total" -v n="$done_runs" -v s="$stopped" \
  'BEGIN { printf "mean: %.2f s CPU per conformer (%d finished, %d stopped)\n", t / n, n, s }'
