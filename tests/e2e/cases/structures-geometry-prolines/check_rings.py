#!/usr/bin/python3
"""The proline rings of a conformer read with gemmi, independently of
quarn: per proline the ring bonds and angles (as structures geometry
prints them), the pucker (C-gamma endo for CHI1 > 0, exo otherwise), PHI
and the peptide bond before it (omega)."""
import math
import sys

import gemmi

st = gemmi.read_structure(sys.argv[1])
residues = list(st[0][0])
for i, r in enumerate(residues):
    if r.name != "PRO":
        continue
    p = {a.name: a.pos for a in r}
    prev = residues[i - 1]
    bonds = [("N", "CD"), ("N", "CA"), ("CD", "CG"), ("CA", "CB"), ("CB", "CG")]
    angles = [("N", "CD", "CG"), ("N", "CA", "CB"), ("CD", "N", "CA"), ("CD", "CG", "CB"), ("CA", "CB", "CG")]
    deg = lambda x: math.degrees(x)
    chi1 = deg(gemmi.calculate_dihedral(p["N"], p["CA"], p["CB"], p["CG"]))
    phi = deg(gemmi.calculate_dihedral(prev["C"][0].pos, p["N"], p["CA"], p["C"]))
    omega = deg(gemmi.calculate_dihedral(prev["CA"][0].pos, prev["C"][0].pos, p["N"], p["CA"]))
    print("PRO %d: %s" % (r.seqid.num, " ".join("%s-%s %.3f" % (a, b, p[a].dist(p[b])) for a, b in bonds)))
    print("  %s" % " ".join("%s-%s-%s %.2f" % (a, b, c, deg(gemmi.calculate_angle(p[a], p[b], p[c])))
                            for a, b, c in angles))
    print("  pucker %s, CHI1 %d, PHI %d, omega %d" % ("endo" if chi1 > 0 else "exo", round(chi1), round(phi), round(omega)))
