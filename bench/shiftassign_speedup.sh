#!/usr/bin/env bash
# Speed-up of the protocol macro shiftassign: the same chemical-shift
# assignment of the 2kpu backbone (six synthetic triple-resonance lists of
# its deposited shifts made by tests/tools/synth_peaks.py, noise a quarter
# of the accuracy, side-chain amide peaks; eval against the deposited
# shifts) run with one process and with P. The macro's searches run in a
# parallel loop (search k from the seed seed+k-1), so runs searches on runs
# processes take one round. Reports the wall time and the CPU time of all
# processes and compares the result files (name.prot, name.txt, name-k.prot
# and the peak lists with the assignment) of the two runs byte for byte.
#
#   bash bench/shiftassign_speedup.sh QUARN [P=3] ["macro options"] [launcher]
#
# With the one-process build the P processes are subprocesses (nproc = P);
# with a launcher (for the parallel build, e.g. "mpirun --oversubscribe")
# the runs are "launcher -np 1" and "launcher -np P". The default options
# are the macro's defaults (3 searches of population 50, 60 generations of
# 5000 iterations: several minutes per search); the wall times need P idle
# cores.
set -euo pipefail
quarn=$(realpath -e "$1")
p=${2:-3}
options=${3:-}
launcher=${4:-}
root=$(cd "$(dirname "$0")/.." && pwd)
nef="${QUARN_DATA_DIR:-$root/data}/real/2kpu/2kpu.nef"
[ -f "$nef" ] || { echo "no data set $nef"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/tests/tools/synth_peaks.py" "$nef" "$work/lists" --noise 0.25 \
  --tolerance 0.03,0.4,0.4 --side-chains > /dev/null
lists="n15hsqc:N15HSQC hnco:HNCO hnca:HNCA hncoca:HN(CO)CA hncacb:HNCACB cbcaconh:CBCA(CO)NH"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
for np in 1 "$p"; do
  dir="$work/np$np"
  cp -r "$work/lists" "$dir"
  {
    echo "echo := off"
    echo "read nef $nef take=\"nef_molecular_system nef_chemical_shift_list\" info=none"
    echo "write prot deposited info=none"
    echo "read prot deposited reference info=none"
    k=0
    for l in $lists; do
      echo "read peaks ${l%%:*}.peaks$([ $k -gt 0 ] && echo ' append') info=none"
      k=$((k + 1))
    done
    k=0
    for l in $lists; do
      echo "peaks expected name=${l%%:*} type=${l#*:}$([ $k -gt 0 ] && echo ' append') info=none"
      k=$((k + 1))
    done
    [ -z "$launcher" ] && echo "nproc = $np"
    echo "shiftassign eval $options"
    # One file per list: a peak list file holds one number of dimensions.
    k=0
    for l in $lists; do
      k=$((k + 1))
      echo "peaks select \"** list=$k\" info=none"
      echo "write peaks result-${l%%:*} info=none"
    done
  } > "$dir/speedup.qrn"
  run=("$quarn")
  [ -n "$launcher" ] && run=($launcher -np "$np" "$quarn")
  start=$(date +%s.%N)
  if ! (cd "$dir" && printf 'speedup\nquit\n' | QUARNLIB="$root/lib" /usr/bin/time -f "%U %S" -o cpu.txt \
    "${run[@]}" > out.txt 2>&1); then
    echo "processes $np: the run ended with an error:" >&2
    grep -h "ERROR" "$dir/out.txt" | head -5 >&2
    exit 1
  fi
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  awk -v np="$np" -v t="$t" '{ printf "processes %d: %7.1f s wall, %7.1f s CPU of all processes\n", np, t, $1 + $2 }' \
    "$dir/cpu.txt"
  grep -h "^Assignment of search" "$dir/out.txt" | sed 's/^/  /'
  eval "t$np=$t"
done
awk -v p="$p" -v a="$t1" -v b="$(eval echo "\$t$p")" \
  'BEGIN { printf "wall time with %d processes: %.1f %% of one process (speed-up %.2f)\n", p, 100 * b / a, a / b }'
status=0
for f in $(cd "$work/np1" && ls asn*.prot asn.txt result*.peaks); do
  if ! cmp -s "$work/np1/$f" "$work/np$p/$f"; then
    echo "$f differs"
    status=1
  fi
done
[ $status -eq 0 ] && echo "the result files are identical ($(cd "$work/np1" && ls asn*.prot asn.txt result*.peaks | tr '\n' ' '))"
exit $status
