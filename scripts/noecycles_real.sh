#!/usr/bin/env bash
# Automated NOE assignment and structure calculation of a CASD-NMR target
# (2l9r, 2lci, 2ln3, 2lah, 2loj or 2ltl of data/real) at full size,
# measured against a bundle calculated from the depositors' own restraints.
#
#   scripts/noecycles_real.sh quarn libdir workdir target [processes]
#       [cycles] [structures] [keep] [steps] [seed]
#
# Defaults: 6 processes, then the defaults of noecycles (7 cycles, 20
# conformers, the best 10 kept, 10000 steps, seed 1).
#
# Input of the automated run: the sequence, the shifts, the dihedral
# restraints and the NOESY peak lists (three, four of 2loj) of
# data/real/T/T.nef, read as
# they stand ("read nef", spectrum types from the dimensions), with the
# global tolerances at their defaults, run through noecycles with its
# defaults. Reference bundle: calc (the conformers of the run, seed 1)
# from the file's distance list without its hydrogen-bond rows and the
# same dihedral restraints.
#
# Printed: each cycle's summary line of noecycles; one table row per cycle
# (tests/tools/noecycles_report.py): backbone RMSD between the mean of the
# cycle's bundle and the reference's mean over the residues well defined
# in the reference, the bundle's precision and its ratio to the
# reference's, and the share of the depositors' distance restraints (the
# hydrogen-bond list aside) violated by more than 0.5 A in the conformer
# closest to the bundle's mean and, in brackets, its mean over the
# bundle's conformers; the conformers that calc left out; then the final
# assignments (the limits of the peaks, cycle-N-peaks.upl) scored against
# the deposited distance list (tests/tools/noe_reference.py).
#
# Fails (exit 1) when a cycle is missing (the run did not complete), a
# conformer was left out, the bundle of some cycle is collapsed (its
# precision below 0.3 times the reference's), the final RMSD exceeds
# 1.2 A, the precision lies outside half to twice the reference's, more
# than 1 % of the restraints are violated (closest conformer or mean over
# the bundle), or fewer than 93 % of the cross peaks with a deposited
# compatible pair carry one at the end. Environment:
#   QUARN_REFERENCE   a reference bundle (PDB) to use instead of
#                     calculating one (reference.pdb of an earlier run),
#                     or "stored": data/real/T/T-reference.pdb, the
#                     backbone of the full-size reference
#   QUARN_LIMITS      "rmsd,low,high,violated,found[,lost[,cycle]]"
#                     instead of "1.2,0.5,2.0,1.0,0.93,0,0.3" (the
#                     reduced CI checks)
#   QUARN_NOECYCLES   further options of noecycles (experiments)
#   QUARN_LAUNCHER    e.g. "mpirun -np 6" for an MPI build (processes is
#                     then not used)
# Figures: docs/PERFORMANCE.md ("Bundle precision of the automated NOE
# protocol"); the CI checks tools.noecycles_T run it reduced.
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "Usage: scripts/noecycles_real.sh quarn libdir workdir target [processes] [cycles] [structures] [keep] [steps] [seed]" >&2
  exit 2
fi
quarn=$(realpath -e "$1")
if [ ! -x "$quarn" ] || [ -d "$quarn" ]; then
  echo "$1: no such program" >&2
  exit 2
fi
lib=$(realpath "$2")
mkdir -p "$3"
work=$(realpath "$3")
target=$4
procs=${5:-6}
cycles=${6:-7}
structures=${7:-20}
keep=${8:-10}
steps=${9:-10000}
seed=${10:-1}
IFS=, read -r lim_rmsd lim_low lim_high lim_viol lim_found lim_lost lim_cycle <<< "${QUARN_LIMITS:-1.2,0.5,2.0,1.0,0.93}"
lim_lost=${lim_lost:-0}
lim_cycle=${lim_cycle:-0.3}
launcher=${QUARN_LAUNCHER:-}
tools=$(cd "$(dirname "$0")/../tests/tools" && pwd)
nef=$("$tools/data_file.sh" "real/$target/$target.nef")
cd "$work"
# The NEF file without its hydrogen-bond list.
awk '/save_nef_distance_restraint_list_hBond/ {skip = 1}
     skip && /^ *save_ *$/ {skip = 0; next}
     !skip' "$nef" > "$target.nef"
# XEASY copies of the NOESY lists, only for scoring the assignments.
/usr/bin/python3 "$tools/nef_noesy_to_xeasy.py" "$target.nef" "$lib/standard.lib" . > lists.txt
lists=$(awk '{print $2}' lists.txt)
setprocs="nproc = $procs"
[ -n "$launcher" ] && setprocs=""
run() {
  # shellcheck disable=SC2086
  printf '%s\nquit\n' "$1" | QUARNLIB="$lib" $launcher "$quarn" > "$1.log" 2>&1
}
start=$(date +%s)
if [ "${QUARN_REFERENCE:-}" = stored ]; then
  cp "$("$tools/data_file.sh" "real/$target/$target-reference.pdb")" reference.pdb
elif [ -n "${QUARN_REFERENCE:-}" ]; then
  cp "$QUARN_REFERENCE" reference.pdb
else
  cat > reference.qrn <<EOM
echo := off
$setprocs
read nef $target.nef skip="nef_rdc_restraint_list nef_nmr_spectrum" info=none
calc structures=$structures keep=$keep steps=$steps name=reference
EOM
  run reference
fi
middle=$(date +%s)
cat > auto.qrn <<EOM
echo := off
$setprocs
read nef $target.nef take="nef_molecular_system nef_chemical_shift_list nef_dihedral_restraint_list nef_nmr_spectrum" info=none
info := minimal
noecycles cycles=$cycles structures=$structures keep=$keep steps=$steps seed=$seed name=cycle ${QUARN_NOECYCLES:-}
EOM
run auto || true
end=$(date +%s)
grep "^ *Cycle\|WARNING\|ERROR" auto.log | grep -v "^ *Conformer" || true
echo "wall time: reference $((middle - start)) s, automated $((end - middle)) s"
status=0
/usr/bin/python3 "$tools/noecycles_report.py" "$target.nef" reference.pdb cycle "$cycles" \
  --log auto.log --max-accuracy "$lim_rmsd" --precision-range "$lim_low,$lim_high" \
  --max-violated "$lim_viol" --max-lost "$lim_lost" --cycle-precision "$lim_cycle" || status=1
if [ -f "cycle-$cycles-peaks.upl" ]; then
  # shellcheck disable=SC2086
  /usr/bin/python3 "$tools/noe_reference.py" "$target.nef" "$lib/standard.lib" "cycle-$cycles-peaks.upl" \
    $lists --tolerance 0.02,0.4 --least "$lim_found" || status=1
fi
exit $status
