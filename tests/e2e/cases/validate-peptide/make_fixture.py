#!/usr/bin/python3
"""Writes the fixtures of the validation cases from a 5-model bundle.

    ./make_fixture.py bundle.pdb

bundle.pdb is written by quarn ("read seq peptide", "read ang peptide",
then the conformer and four copies with side-chain angles turned by a few
degrees, "write pdb bundle all"; see make_bundle.qrn). Every proton of
residues 1 to LAST gets a shift 0.06 ppm from the others (peptide.prot).
noesy.ucsf is a 2-D NOESY (1H x 1H, 600 MHz, 128 x 128 points, Lorentz
lines of 18 Hz full width) holding a peak of height 1e6 d^-6 for every
proton pair closer than CUTOFF in model 1, both orders, diagonal peaks of
height 2e4. noesy.peaks, the picked list, holds those cross peaks at their
exact positions (one per unordered pair: the first proton on the first
axis) but the pairs listed in DROP, plus the peaks of EXTRA, with the
spectrum's value at the nearest grid point as volume.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../../tools"))
from quarn_tools import model1_protons  # noqa: E402
from ucsf_tools import write_ucsf  # noqa: E402

LAST = 4
CUTOFF = 4.5
MHZ, N, SW, CENTRE = 600.0, 128, 1080.0, 1.2
HALF_HZ = 9.0
DROP = (3, 11)                      # cross peaks left out of the picked list (missing peaks)
EXTRA = ((1.731, 0.612), (0.905, 1.422))  # picked peaks no pair explains (unpredicted peaks)


def axis_ppm():
    high = CENTRE + 0.5 * SW / MHZ
    step = (SW / MHZ) / N
    return high - step * np.arange(N)


def main():
    atoms = model1_protons(sys.argv[1], LAST)
    shifts = [0.6 + 0.06 * i for i in range(len(atoms))]
    with open("peptide.prot", "w") as out:
        for i, (name, res, _) in enumerate(atoms):
            out.write("%4d %7.3f %5.3f %-5s %4d\n" % (i + 1, shifts[i], 0.0, name, res))
    ppm = axis_ppm()
    hw = HALF_HZ / MHZ
    data = np.zeros((N, N))
    line = [hw * hw / ((ppm - s) ** 2 + hw * hw) for s in shifts]
    pairs = []
    for i in range(len(atoms)):
        data += 2.0e4 * np.outer(line[i], line[i])
        for j in range(i + 1, len(atoms)):
            d = math.dist(atoms[i][2], atoms[j][2])
            if d < CUTOFF:
                h = 1.0e6 / d ** 6
                data += h * (np.outer(line[i], line[j]) + np.outer(line[j], line[i]))
                pairs.append((i, j))
    data = np.round(data).astype(np.float32)
    write_ucsf("noesy.ucsf", data, (32, 32), [("1H", MHZ, SW, CENTRE), ("1H", MHZ, SW, CENTRE)])
    step = (SW / MHZ) / N
    high = CENTRE + 0.5 * SW / MHZ

    def value(a, b):
        ia = int(math.floor((high - a) / step + 0.5))
        ib = int(math.floor((high - b) / step + 0.5))
        return float(data[ia, ib])

    n = 0
    with open("noesy.peaks", "w") as out:
        out.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
        picks = [(shifts[i], shifts[j]) for k, (i, j) in enumerate(pairs) if k not in DROP] + list(EXTRA)
        for a, b in picks:
            n += 1
            out.write("%7d %8.3f %8.3f 1 U   %9.3E  0.000E+00 e 0  0 0\n" % (n, a, b, value(a, b)))
    print(len(atoms), "protons,", len(pairs), "pairs,", n, "picked peaks")


main()
