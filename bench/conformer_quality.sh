#!/usr/bin/env bash
# Quality of a bundle of 2kpu conformers for a given quarn binary and its
# macro library, so that two builds (the code before and after a change
# that alters rounding, and so every trajectory) are compared on the same
# seeds: calc with the restraints of the NEF file (Pro 82 cis, as in
# tests/tools/calc_2kpu.sh), conformer k from seed seed+k, the best keep
# kept. Prints the share of the conformers whose target function is below
# 3, the accuracy and the precision of the kept bundle
# (tests/tools/bundle_compare.py: backbone RMSD between the mean structures
# of the bundle and of the deposited bundle, and to its own mean, over the
# residues well defined in the deposited bundle) and the CPU time.
#
#   bash bench/conformer_quality.sh quarn libdir [seed=1] [structures=30]
#        [keep=10] [processes=3]
set -euo pipefail
quarn=$(realpath -e "$1")
lib=$(realpath "$2")
seed=${3:-1}
structures=${4:-30}
keep=${5:-10}
processes=${6:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
data="${QUARN_DATA_DIR:-$root/data}/real/2kpu"
[ -f "$data/2kpu.nef" ] || { echo "no data set $data"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'read nef %s info=none\nwrite seq 2kpu info=none\n' "$data/2kpu.nef" > sequence.qrn
printf 'sequence\nquit\n' | QUARNLIB="$lib" "$quarn" > sequence.log 2>&1
sed -i 's/^PRO \( *A82\)$/cPRO\1/' 2kpu.seq
cat > run.qrn <<EOM
echo := off
nproc = $processes
read seq 2kpu
read nef $data/2kpu.nef skip=nef_molecular_system info=none
calc structures=$structures keep=$keep steps=10000 seed=$seed name=bundle
EOM
if ! printf 'run\nquit\n' | QUARNLIB="$lib" /usr/bin/time -f "%U %S" -o cpu.txt "$quarn" > run.log 2>&1; then
  echo "seed $seed: the run ended with an error:" >&2
  grep -h "ERROR" run.log | head -5 >&2
  exit 1
fi
# calc prints "Conformer k of n: target function tf, ..." as each one ends.
below=$( { grep -o '^Conformer [0-9]* of [0-9]*: target function [0-9.eE+-]*' run.log || true; } |
  awk '{ n++; if ($NF + 0 < 3) b++ } END { printf "%d of %d", b, n }')
figures=$(/usr/bin/python3 "$root/tests/tools/bundle_compare.py" bundle.pdb "$data/2kpu.pdb" |
  grep -o -E '(precision|accuracy)[^:]*: calculated [0-9.]+ A|accuracy[^:]*: [0-9.]+ A' | tr '\n' ';' | sed 's/;/; /g')
cpu=$(awk '{ printf "%.1f", $1 + $2 }' cpu.txt)
echo "seed $seed: below 3: $below; ${figures}CPU $cpu s"
