#!/usr/bin/env bash
# Automated NOE assignment and structure calculation of the real protein
# 2l9r at full size, measured against its deposited restraints.
#
#   scripts/noecycles_2l9r.sh quarn libdir workdir [processes] [cycles] [structures] [keep] [steps]
#
# Defaults: 3 processes, 7 cycles, 20 conformers, the best 10 kept, 10000
# steps. Input of the automated run: the sequence, the shifts and the 140
# dihedral restraints of data/real/2l9r/2l9r.nef and its three NOESY lists
# (tests/tools/nef_noesy_to_xeasy.py, reference assignments where exactly
# one restrained pair fits at 0.03 ppm 1H and 0.4 ppm 13C/15N), run through
# the protocol macro noecycles. Reference bundle: calc from the deposited
# distance list and the same dihedral restraints, both without the 38
# hydrogen-bond rows. Printed: each cycle's summary line; of the cross
# peaks with a shift-compatible pair that the deposited distance list
# restrains (tests/tools/noe_reference.py: same residues and bound heavy
# atoms, stereo labels aside), the shares with such a pair among the final
# assignments (cycle-N-peaks.upl), assigned only elsewhere and unassigned;
# the same for the cross peaks with a reference pair; the backbone RMSD between the two mean
# structures and the precision of the automated bundle
# (tests/tools/bundle_compare.py), the covalent geometry of both bundles
# (tests/tools/covalent_check.py), and the wall times. Fails (exit 1) when
# a conformer of either calculation was left out, when
# fewer than 75 % of the cross peaks with a deposited compatible pair
# carry one, the RMSD between the means exceeds 2.0 A, the precision
# 1.5 A, or a bond, bond angle or proline ring is off the standard. Figures: docs/PERFORMANCE.md; the CI check tools.noecycles_2l9r
# runs it reduced (4 cycles, 10 conformers, best 5, 6000 steps: about
# 5 minutes on 3 processes).
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "Usage: scripts/noecycles_2l9r.sh quarn libdir workdir [processes] [cycles] [structures] [keep] [steps]" >&2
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
procs=${4:-3}
cycles=${5:-7}
structures=${6:-20}
keep=${7:-10}
steps=${8:-10000}
tools=$(cd "$(dirname "$0")/../tests/tools" && pwd)
nef=$("$tools/data_file.sh" real/2l9r/2l9r.nef)
cd "$work"
# The NEF file without its hydrogen-bond list.
awk '/save_nef_distance_restraint_list_hBond_constraint_list/ {skip = 1}
     skip && /^ *save_ *$/ {skip = 0; next}
     !skip' "$nef" > 2l9r.nef
/usr/bin/python3 "$tools/nef_noesy_to_xeasy.py" 2l9r.nef "$lib/standard.lib" . --assign --tolerance 0.03,0.4
cat > reference.qrn <<EOM
echo := off
nproc = $procs
read nef 2l9r.nef skip="nef_rdc_restraint_list nef_nmr_spectrum" info=none
calc structures=$structures keep=$keep steps=$steps name=reference
EOM
cat > auto.qrn <<EOM
echo := off
nproc = $procs
read nef 2l9r.nef take="nef_molecular_system nef_chemical_shift_list nef_dihedral_restraint_list" info=none
read peaks anoe_final.peaks info=none
read peaks cnoe_final.peaks append info=none
read peaks nnoe_final.peaks append info=none
tolerance := 0.03,0.03,0.4
info := minimal
noecycles cycles=$cycles structures=$structures keep=$keep steps=$steps name=cycle
EOM
start=$(date +%s)
printf 'reference\nquit\n' | QUARNLIB="$lib" "$quarn" > reference.log 2>&1
middle=$(date +%s)
printf 'auto\nquit\n' | QUARNLIB="$lib" "$quarn" > auto.log 2>&1
end=$(date +%s)
grep "^Cycle" auto.log
echo "wall time: reference $((middle - start)) s, automated $((end - middle)) s"
status=0
# No conformer may be lost (an md step that throws an angle).
if grep "left out:" reference.log auto.log; then
  echo "FAIL: conformers left out"
  status=1
fi
/usr/bin/python3 "$tools/noe_reference.py" 2l9r.nef "$lib/standard.lib" "cycle-$cycles-peaks.upl" \
  anoe_final.peaks cnoe_final.peaks nnoe_final.peaks --tolerance 0.03,0.4 --least 0.75 || status=1
/usr/bin/python3 -c "
import sys
sys.path.insert(0, '$tools')
from assign_2l9r import LISTS, references, assignments
refs = {}
for k, name in enumerate(LISTS, 1):
    r, _ = references(name)
    refs.update({(k, p): pair for p, pair in r.items()})
got = assignments('cycle-$cycles-peaks.upl')
found = sum(1 for key, pair in refs.items() if pair in got.get(key, set()))
elsewhere = sum(1 for key, pair in refs.items() if key in got and pair not in got[key])
n = max(len(refs), 1)
print('reference cross peaks %d: found %.3f, assigned only elsewhere %.3f, unassigned %.3f'
      % (len(refs), found / n, elsewhere / n, (n - found - elsewhere) / n))
"
/usr/bin/python3 "$tools/bundle_compare.py" "cycle-$cycles.pdb" reference.pdb --max-accuracy 2.0 --max-precision 1.5 || status=1
# The covalent geometry of both bundles (standard bonds and angles, proline
# rings closed).
data=$(dirname "$(dirname "$("$tools/data_file.sh" geometry/amino-acids.csv)")")
for b in "cycle-$cycles.pdb" reference.pdb; do
  /usr/bin/python3 "$tools/covalent_check.py" "$b" "$data" --library "$lib/standard.lib" --label "${b%.pdb}" || status=1
done
exit $status
