#!/usr/bin/python3
"""Writes the shift list and the NOESY peak list of this case.

Every proton of residues 1 to LAST gets its own chemical shift, 0.06 ppm
from every other one (three times the tolerance), and every proton pair
closer than 4 A in the first conformer of peptide.pdb (written by
"read seq peptide", "read ang peptide", "write pdb peptide all") becomes one
peak at exactly the two shifts, with its pair as reference assignment.

    ./make_fixture.py peptide.pdb
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../../tools"))
from quarn_tools import model1_protons  # noqa: E402

LAST = 4
CUTOFF = 4.0

def main():
    atoms = model1_protons(sys.argv[1], LAST)
    shifts = [0.5 + 0.06 * i for i in range(len(atoms))]
    with open("peptide.prot", "w") as out:
        for i, (name, res, _) in enumerate(atoms):
            out.write("%4d %7.3f %5.3f %-5s %4d\n" % (i + 1, shifts[i], 0.0, name, res))
    n = 0
    with open("noesy.peaks", "w") as out:
        out.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
        for i in range(len(atoms)):
            for j in range(i + 1, len(atoms)):
                d = math.dist(atoms[i][2], atoms[j][2])
                if d >= CUTOFF:
                    continue
                n += 1
                a = "%s.%d" % (atoms[i][0], atoms[i][1])
                b = "%s.%d" % (atoms[j][0], atoms[j][1])
                out.write("%7d %8.3f %8.3f 1 U   %9.3E  0.000E+00 e 0  %-6s%s\n"
                          % (n, shifts[i], shifts[j], 1.0e6 / d ** 6, a, b))
    print(len(atoms), "protons,", n, "peaks")

main()
