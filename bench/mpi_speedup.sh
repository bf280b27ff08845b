#!/usr/bin/env bash
# Speed-up of the MPI build: the same structure calculation (2kpu with the
# restraints of its NEF file, N conformers by the macro calc, best half
# kept) under mpirun with 1 and with P processes. Process 0 hands the
# conformers out one at a time, in order, to the processes as they become
# free (itself included), and prints what each conformer printed in
# conformer order. Reports the load of the machine, the wall time, the CPU
# time of all processes, of the busiest and of the least busy one (a process
# that waits for the others sleeps, so the CPU time is the work done), and
# checks that the bundles and the transcripts are the same.
#
#   bash bench/mpi_speedup.sh build-mpi/src/core/quarn [N=16] [P=8] [steps=10000] [mpirun options ...]
#
# Options after the fourth argument go to mpirun (for example --bind-to core).
set -euo pipefail
quarn=$(realpath -e "$1")
n=${2:-16}
p=${3:-8}
steps=${4:-10000}
shift $(($# < 4 ? $# : 4))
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
# Each process under /usr/bin/time, so that its own CPU time is known. A
# conformer left out reports its error, and the process that printed it
# ends with status 1: the status is kept in a file, so that mpirun does not
# end the other processes before their times are written.
cat > "$work/rank.sh" <<EOM
#!/bin/sh
rank=\${OMPI_COMM_WORLD_RANK:-0}
/usr/bin/time -f "%U %S" -o "$work/cpu-\$QUARN_NP-rank-\$rank.txt" "$quarn"
echo \$? > "$work/status-\$QUARN_NP-rank-\$rank.txt"
EOM
chmod +x "$work/rank.sh"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
for np in 1 "$p"; do
  echo "load before $np: $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$(date +%s.%N)
  (cd "$work" && printf 'speedup\nquit\n' | QUARNLIB="$root/lib" QUARN_NP=$np \
    mpirun --oversubscribe -x QUARN_NP "$@" -np "$np" "$work/rank.sh" > "out-$np.txt" 2>&1)
  echo "  exit status of the processes: $(cat "$work"/status-"$np"-rank-*.txt | tr '\n' ' ')(1: a conformer left out reported its error)"
  end=$(date +%s.%N)
  cat "$work"/cpu-"$np"-rank-*.txt | awk -v np="$np" -v n="$n" '
    $1 ~ /^[0-9.]+$/ { t = $1 + $2; s += t; if (t > m) m = t; if (k++ == 0 || t < l) l = t; all = all sprintf(" %.1f", t) }
    END { printf "  CPU time of all processes: %.1f s (%.2f s per conformer), busiest process %.1f s, least busy %.1f s (%.0f %%); per process:%s\n", s, s / n, m, l, 100 * l / m, all }'
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  awk -v np="$np" -v t="$t" -v n="$n" 'BEGIN { printf "processes %2d: %8.1f s for %d conformers (%.2f s per conformer)\n", np, t, n, t / n }'
  echo "load after $np: $(cut -d' ' -f1-3 /proc/loadavg)"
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
if cmp -s "$work/out-1.txt" "$work/out-$p.txt"; then
  echo "the transcripts are identical"
else
  echo "the transcripts differ:"
  diff "$work/out-1.txt" "$work/out-$p.txt" | head -20
  exit 1
fi
