#!/usr/bin/env bash
# The structure calculation of the real protein 2kpu from the restraints
# of its NEF file (841 upper distance limits, its lower limits deleted,
# and 66 dihedral restraints): 20 conformers
# by the protocol macro calc, the best 10 kept. Checked independently of
# quarn: the bundle's mean structure agrees with the mean of the deposited
# bundle (backbone RMSD over its well-defined residues below 2.0 A), its
# precision is below 1.5 A, no upper limit is violated by more than 0.5 A
# in more than 3 of the 10 conformers, and the covalent geometry is that
# of the deposited bundle (covalent_check.py: every heavy-atom bond within
# 0.05 A and bond angle within 5 degrees, proline rings closed, proline PHI
# -100 to -40 degrees).
#
#   calc_2kpu.sh quarn libdir [launcher ...]
#
# The data set is read from the data directory ($QUARN_DATA_DIR, else data/
# of the repository).
#
# Pro 82 forms a cis peptide bond (the HA 81 - HA 82 limit of 3.5 A says
# so) but the NEF file does not mark it: the sequence is written, Pro 82
# marked cis, and the NEF file read without its molecular system.
set -euo pipefail
quarn=$(realpath "$1")
lib=$(realpath "$2")
shift 2
tools=$(cd "$(dirname "$0")" && pwd)
nef=$("$tools/data_file.sh" real/2kpu/2kpu.nef)
pdb=$("$tools/data_file.sh" real/2kpu/2kpu.pdb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > sequence.qrn <<EOM
read nef $nef info=none
write seq 2kpu info=none
EOM
printf 'sequence\nquit\n' | QUARNLIB="$lib" "$quarn" > sequence.log 2>&1
sed -i 's/^PRO \( *A82\)$/cPRO\1/' 2kpu.seq
grep -q '^cPRO *A82$' 2kpu.seq || { echo "Pro 82 not found in the sequence"; exit 1; }
cat > run.qrn <<EOM
echo := off
nproc = $(nproc)
read seq 2kpu
read nef $nef skip=nef_molecular_system info=none
distances delete "** lol" info=none
calc structures=20 keep=10 steps=10000 name=2kpu_calc
EOM
printf 'run\nquit\n' | QUARNLIB="$lib" "$@" "$quarn" > run.log 2>&1 || { cat run.log; exit 1; }
grep -A12 "^Bundle" run.log
/usr/bin/python3 "$tools/bundle_compare.py" 2kpu_calc.pdb "$pdb" --max-accuracy 2.0 --max-precision 1.5
/usr/bin/python3 "$tools/nef_upl_violations.py" 2kpu_calc.pdb "$nef" --cutoff 0.5 --max-conformers 3
data=$(dirname "$(dirname "$("$tools/data_file.sh" geometry/amino-acids.csv)")")
/usr/bin/python3 "$tools/covalent_check.py" 2kpu_calc.pdb "$data" --reference "$pdb" --library "$lib/standard.lib"
