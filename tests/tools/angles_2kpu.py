#!/usr/bin/env python3
"""The angles command on the real data set 2kpu.

Usage: angles_2kpu.py QUARN LIBDIR DATADIR

quarn reads 2kpu.nef and counts all dihedral angles, writes the built
molecule before and after "angles set value=value+360", reads the 20 models
of 2kpu.pdb, prints the Ramachandran statistics of PHI and PSI and flips the
PHE and TYR CHI2, ASP CHI2 and GLU CHI3 angles (written as flipped.pdb).
Checked here:

  - "497 out of 497 angles selected.";
  - the coordinates written before and after value+360 are the same text;
  - the Ramachandran percentages and the outlier lines (residue and count)
    equal those of the backbone angles computed by gemmi from 2kpu.pdb,
    binned in 10-degree cells of the region map (quarn_tools), for the residues
    2..95 other than GLY;
  - every flipped model's heavy atoms, superimposed on the deposited model
    by the atoms outside symmetric pairs, equal the deposited ones up to
    the exchange of the symmetric atoms (0.003 A: the written precision);
  - the values of every flipped angle over the 20 models lie within one
    180-degree arc.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import math
import os
import re
import sys
import tempfile

import gemmi

from quarn_tools import rama_region as region, real_data_args, run_quarn

SYMMETRIC = {"PHE": [("CD1", "CD2"), ("CE1", "CE2")], "TYR": [("CD1", "CD2"), ("CE1", "CE2")],
             "ASP": [("OD1", "OD2")], "GLU": [("OE1", "OE2")]}
FLIPPED = {"PHE": ("CA", "CB", "CG", "CD1"), "TYR": ("CA", "CB", "CG", "CD1"),
           "ASP": ("CA", "CB", "CG", "OD1"), "GLU": ("CB", "CG", "CD", "OE1")}


def rama_expected(structure):
    counts = [0, 0, 0, 0]
    outliers = {}
    chain_models = [m[0] for m in structure]
    nres = len(chain_models[0])
    for i in range(1, nres - 1):
        name = chain_models[0][i].name
        if name == "GLY":
            continue
        for chain in chain_models:
            phi, psi = (math.degrees(a) for a in gemmi.calculate_phi_psi(chain[i - 1], chain[i], chain[i + 1]))
            code = region(phi, psi)
            counts[code] += 1
            if code <= 1:
                key = chain[i].seqid.num
                outliers[key] = outliers.get(key, 0) + 1
    return counts, outliers


def within_half_turn(values):
    v = sorted(x % 360.0 for x in values)
    gaps = [v[i + 1] - v[i] for i in range(len(v) - 1)] + [v[0] + 360.0 - v[-1]]
    return max(gaps) >= 180.0


def coordinate_text(path):
    return [line[30:66] for line in open(path) if line.startswith("ATOM")]


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    failures = []
    flip = "CHI2 @PHE + CHI2 @TYR + CHI2 @ASP + CHI3 @GLU"
    with tempfile.TemporaryDirectory() as work:
        run = run_quarn(quarn, lib, work, [
            "read nef " + nef, "angles count selection=*", "write pdb built.pdb",
            "angles set value=value+360 selection=*", "write pdb built360.pdb",
            "read pdb " + pdb + " unknown=skip", 'angles ramachandran selection="PHI PSI"',
            'angles flip selection="%s"' % flip, "write pdb flipped.pdb all"], macro=False)
        out = run.stdout
        if "497 out of 497 angles selected." not in out:
            failures.append("angle count line missing")
        if coordinate_text(os.path.join(work, "built.pdb")) != coordinate_text(os.path.join(work, "built360.pdb")):
            failures.append("value+360 changed the coordinates")
        deposited = gemmi.read_structure(pdb)
        deposited.remove_hydrogens()
        flipped = gemmi.read_structure(os.path.join(work, "flipped.pdb"))
        flipped.remove_hydrogens()

        counts, outliers = rama_expected(deposited)
        total = max(sum(counts), 1)
        for label, code in (("most favored", 3), ("additionally allowed", 2),
                            ("generously allowed", 1), ("disallowed", 0)):
            m = re.search(r"Residues in %s regions *:\s*([0-9.]+) %%" % label, out)
            want = "%.1f" % (100.0 * counts[code] / total)
            if not m or m.group(1) != want:
                failures.append("%s: %s, expected %s" % (label, m.group(1) if m else None, want))
        got = {int(re.sub(r"\D", "", m.group(1))): int(m.group(2))
               for m in re.finditer(r"^\s*[A-Z]{3}\s+(A\d+)\s+(\d+)  [ .+*]*$", out, re.M)}
        if got != outliers:
            failures.append("outlier lines %s, expected %s" % (sorted(got.items()), sorted(outliers.items())))
        print("Ramachandran: %d conformations, %d outlier residues" % (sum(counts), len(outliers)))

        if len(flipped) != len(deposited):
            failures.append("flipped.pdb holds %d models" % len(flipped))
        for dm, fm in zip(deposited, flipped):
            fixed, moving = [], []
            for dres, fres in zip(dm[0], fm[0]):
                paired = {a for pair in SYMMETRIC.get(dres.name, []) for a in pair}
                for atom in fres:
                    same = dres.find_atom(atom.name, "*")
                    if same is not None and atom.name not in paired:
                        fixed.append(same.pos)
                        moving.append(atom.pos)
            sup = gemmi.superpose_positions(fixed, moving)
            fm.transform_pos_and_adp(sup.transform)
            for dres, fres in zip(dm[0], fm[0]):
                swap = {}
                for a, b in SYMMETRIC.get(dres.name, []):
                    swap[a], swap[b] = b, a
                for atom in fres:
                    same = dres.find_atom(atom.name, "*")
                    other = dres.find_atom(swap.get(atom.name, atom.name), "*")
                    if same is None:
                        continue
                    if min(atom.pos.dist(same.pos), atom.pos.dist(other.pos)) > 0.003:
                        failures.append("model %s residue %s atom %s moved" % (fm.name, fres.seqid.num, atom.name))
        for i, res in enumerate(flipped[0][0]):
            names = FLIPPED.get(res.name)
            if not names:
                continue
            values = []
            for model in flipped:
                r = model[0][i]
                values.append(math.degrees(gemmi.calculate_dihedral(*(r[n][0].pos for n in names))))
            if not within_half_turn(values):
                failures.append("%s %d: values span more than 180 degrees" % (res.name, res.seqid.num))
    for f in failures[:30]:
        print("FAIL:", f)
    print("angles_2kpu: %s" % ("ok" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
