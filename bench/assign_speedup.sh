#!/usr/bin/env bash
# The first cycle of the assign command (covalent short distances and network
# anchoring, no structures) on the NOESY lists of 2l9r (its 3098-peak 13C
# list, converted from the NEF file by tests/tools/nef_noesy_to_xeasy.py) and
# of 2lci (its three lists, 9459 peaks, read from the NEF file), with one
# process and with P. For each run: the wall time, the CPU time of all
# processes and the largest resident size of one process (/usr/bin/time),
# each less those of a run that only reads the data ("set-up"); then the
# written files (the peak list with the assignment, the upl file of
# "peaks calibrate simple") and the listing of "assign info=full" are
# compared byte for byte between the process counts and, with a reference
# binary (e.g. a build of another commit), with its one-process run; the
# final assignments of each run are scored against the deposited distance
# restraints by tests/tools/noe_reference.py (2lci: its three lists, as
# nef_noesy_to_xeasy.py writes them, in the order the NEF file holds them).
#
#   bash bench/assign_speedup.sh QUARN [P=3] [launcher] [REFERENCE_QUARN] [data sets]
#
# With the one-process build the P processes are subprocesses (nproc = P);
# with a launcher (for the parallel build, e.g. "mpirun --oversubscribe")
# the runs are "launcher -np 1" and "launcher -np P". The data sets default
# to "2l9r 2lci". The wall times need P idle cores. With QUARN_BENCH_WORK
# set the runs stay in that directory (DIR/SET-N, DIR/SET-ref).
set -euo pipefail
quarn=$(realpath -e "$1")
p=${2:-3}
launcher=${3:-}
reference=${4:-}
[ -n "$reference" ] && reference=$(realpath -e "$reference")
sets=${5:-"2l9r 2lci"}
root=$(cd "$(dirname "$0")/.." && pwd)
data="${QUARN_DATA_DIR:-$root/data}/real"
if [ -n "${QUARN_BENCH_WORK:-}" ]; then
  work=$QUARN_BENCH_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# The set-up lines of data set $1 in directory $2.
setup() {
  local nef="$data/$1/$1.nef"
  if [ "$1" = 2l9r ]; then
    /usr/bin/python3 "$root/tests/tools/nef_noesy_to_xeasy.py" "$nef" "$root/lib/standard.lib" "$2" > /dev/null
    echo "read nef $nef take=\"nef_molecular_system nef_chemical_shift_list\" info=none"
    echo "read peaks cnoe_final.peaks info=none"
  else
    echo "read nef $nef skip=\"nef_distance_restraint_list nef_rdc_restraint_list\" info=none"
  fi
  echo "tolerance := 0.03,0.03,0.4"
}

# Runs the lines of $dir/run.qrn with binary $1 on $2 processes; sets
# wall, cpu and mb.
run() {
  local bin=$1 np=$2 cmd=("$1")
  if [ -n "$launcher" ] && [ "$bin" = "$quarn" ]; then cmd=($launcher -np "$np" "$bin"); fi
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && printf 'run\nquit\n' | QUARNLIB="$root/lib" /usr/bin/time -f "%U %S %M" -o usage.txt \
    "${cmd[@]}" > out.txt 2>&1)
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  read -r u s mb < "$dir/usage.txt"
  cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
}

status=0
for set in $sets; do
  [ -f "$data/$set/$set.nef" ] || { echo "no data set $set"; continue; }
  runs="1 $p"
  [ -n "$reference" ] && runs="$runs ref"
  for np in $runs; do
    dir="$work/$set-$np"
    mkdir -p "$dir"
    bin=$quarn n=$np
    [ "$np" = ref ] && bin=$reference n=1
    lines=$(setup "$set" "$dir")
    [ -z "$launcher" ] && [ "$np" != ref ] && lines="nproc = $n
$lines"
    printf 'echo := off\n%s\n' "$lines" > "$dir/run.qrn"
    run "$bin" "$n"
    w0=$wall c0=$cpu m0=$mb
    {
      printf 'echo := off\n%s\n' "$lines"
      echo "peaks unassign info=none"
      echo "peaks simplecal dref=3.8 info=none"
      echo "assign info=full"
      echo "write peaks result info=none"
      echo "peaks calibrate simple info=none"
      echo "write upl result info=none"
    } > "$dir/run.qrn"
    run "$bin" "$n"
    label="$np processes"
    [ "$np" = 1 ] && label="1 process"
    [ "$np" = ref ] && label="reference"
    awk -v s="$set" -v l="$label" -v w="$wall" -v c="$cpu" -v m="$mb" -v w0="$w0" -v c0="$c0" -v m0="$m0" \
      'BEGIN { printf "%s, %s: assign %6.1f s wall, %6.1f s CPU; largest process %5.0f MB (set-up %.1f s wall, %.1f s CPU, %.0f MB)\n",
               s, l, w - w0, c - c0, m / 1024, w0, c0, m0 / 1024 }'
    grep -h "Paths:" "$dir/out.txt" | head -1 | sed 's/^ */  /' || true
    # The final assignments against the deposited restraints.
    if [ "$set" = 2l9r ]; then
      lists=("$dir/cnoe_final.peaks")
    else
      [ -d "$work/$set-lists" ] || mkdir "$work/$set-lists" && /usr/bin/python3 "$root/tests/tools/nef_noesy_to_xeasy.py" \
        "$data/$set/$set.nef" "$root/lib/standard.lib" "$work/$set-lists" > /dev/null
      lists=("$work/$set-lists/aronoe_final.peaks" "$work/$set-lists/cnoe_final.peaks" "$work/$set-lists/nnoe_final.peaks")
    fi
    /usr/bin/python3 "$root/tests/tools/noe_reference.py" "$data/$set/$set.nef" "$root/lib/standard.lib" \
      "$dir/result.upl" "${lists[@]}" | sed 's/^/  /'
    eval "wall_${np}=$(awk -v w="$wall" -v w0="$w0" 'BEGIN { print w - w0 }')"
  done
  awk -v s="$set" -v p="$p" -v a="$wall_1" -v b="$(eval echo "\$wall_$p")" \
    'BEGIN { printf "%s: wall time of assign with %d processes: speed-up %.2f\n", s, p, a / b }'
  same=1
  others="$p"
  [ -n "$reference" ] && others="$others ref"
  for np in $others; do
    for f in result.peaks result.upl out.txt; do
      if ! cmp -s "$work/$set-1/$f" "$work/$set-$np/$f"; then
        echo "$set: $f of the run \"$np\" differs from that of one process"
        status=1 same=0
      fi
    done
  done
  [ $same -eq 1 ] && echo "$set: the peak list, the upl file and the listing are identical in all runs"
done
exit $status
