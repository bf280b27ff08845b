#!/usr/bin/python3
"""Writes the spectra of the line-width case from the peptide bundle of
validate-peptide (bundle.pdb, peptide.seq copied here).

    ./make_fixture.py

Every proton of residues 1 to LAST gets a shift on a grid point of both
axes, 13 points of axis 2 (0.508 ppm) from the next (peptide.prot). The 2-D NOESYs (1H x 1H, 600 MHz, 256 x 128 points over
5 ppm) hold a cross peak of height 1e8 d^-6 for every proton pair closer
than CUTOFF in model 1, both orders, and diagonal peaks of height 2e5,
all with the half widths at half height HALF_HZ (different per axis), a
water ridge along axis 2 at WATER ppm of axis 1, a crowded group of
overlapping peaks and Gaussian noise of standard deviation SIGMA:
  lorentz.ucsf   Lorentz lines
  gauss.ucsf     Gauss lines (the same half widths at half height)
The picked lists (lorentz.peaks, gauss.peaks) hold the cross peaks on
their grid points with the spectrum's value there as volume. one.ucsf is a
spectrum of one point per axis (one.peaks: one peak on it); edge.peaks is
lorentz.peaks with, first, a peak without position (999.9) and, last,
peaks on the first and last point of axis 1 and peaks folded in from
beyond both ends of both axes. The script
prints the widths that the documented estimate takes from each spectrum
(isolated peaks: symmetric within 10 % along both axes; medians of the
widths that the samples at offsets 2, 4, .. 10 points give).
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../tools"))
from quarn_tools import model1_protons  # noqa: E402
from ucsf_tools import write_ucsf  # noqa: E402

LAST = 2
CUTOFF = 4.5
MHZ, SW, CENTRE = 600.0, 3000.0, 2.75
N = (256, 128)
HALF_HZ = (15.0, 35.0)
WATER = 4.70
SIGMA = 20.0
GROUP = ((2.31, 1.07), (2.33, 1.10), (2.35, 1.07))   # overlapping peaks, height 5e5
SEED = 7


def axis_ppm(n):
    high = CENTRE + 0.5 * SW / MHZ
    return high - (SW / MHZ) / n * np.arange(n)


def index(ppm, n):
    high = CENTRE + 0.5 * SW / MHZ
    return int(math.floor((high - ppm) / ((SW / MHZ) / n) + 0.5))


def shape(kind, x, hw):
    if kind == "lorentz":
        return hw * hw / (x * x + hw * hw)
    return np.exp(-math.log(2.0) * (x / hw) ** 2)


def spectrum(kind, shifts, pairs, heights):
    ax = [axis_ppm(n) for n in N]
    hw = [h / MHZ for h in HALF_HZ]
    line = [[shape(kind, ax[d] - s, hw[d]) for s in shifts] for d in range(2)]
    data = np.zeros(N)
    for i in range(len(shifts)):
        data += 2.0e5 * np.outer(line[0][i], line[1][i])
    for (i, j), h in zip(pairs, heights):
        data += h * (np.outer(line[0][i], line[1][j]) + np.outer(line[0][j], line[1][i]))
    for a, b in GROUP:
        data += 5.0e5 * np.outer(shape(kind, ax[0] - a, hw[0]), shape(kind, ax[1] - b, hw[1]))
    # water: a broad line along axis 1, the same at every point of axis 2
    data += 3.0e5 * np.outer(shape("lorentz", ax[0] - WATER, 0.05), np.ones(N[1]))
    data += np.random.default_rng(SEED).normal(0.0, SIGMA, N)
    return np.round(data).astype(np.float32)


def median(v):
    return float(np.median(np.asarray(v, dtype=np.float64)))


def estimate(data, grid, kind):
    """The documented line-width estimate (half widths at half height, ppm)."""
    step = [np.float32((SW / MHZ) / n) for n in N]
    found = []
    for g in grid:
        ok = True
        for d in range(2):
            left, right = [], []
            for t in range(1, 11):
                lo, hi = list(g), list(g)
                lo[d] -= t
                hi[d] += t
                if lo[d] < 0 or hi[d] >= N[d]:
                    break
                left.append(data[tuple(lo)])
                right.append(data[tuple(hi)])
            if left:
                diff = [abs(np.float32(a) - np.float32(b)) for a, b in zip(left, right)]
                if median(diff) > max(median(left), median(right)) / 10.0:
                    ok = False
                    break
        if ok:
            found.append(g)
        if len(found) == 10:
            break
    table = [[], []]
    for g in found:
        h = np.float32(data[tuple(g)])
        for d in range(2):
            e = []
            for j in range(1, 6):
                p = list(g)
                p[d] += 2 * j
                if p[d] >= N[d]:
                    break
                r = np.float32(data[tuple(p)]) / h
                if not 0.0 < r < 1.0:
                    continue
                f = math.sqrt(r / (1.0 - r)) if kind == "lorentz" else math.sqrt(-0.6931472 / math.log(r))
                e.append(float(step[d]) * 2.0 * f * j)
            if e:
                table[d].append(median(e))
    return found, [median(t) for t in table]


def write_edge_lists(lines):
    row = "%7d %8.3f %8.3f 1 U   %9.3E  0.000E+00 e 0  0 0"
    out = lines[:2] + [row % (1, 999.9, 999.9, 1000.0)]
    for line in lines[2:]:
        p = line.split()
        out.append(row % (int(p[0]) + 1, float(p[1]), float(p[2]), float(p[5])))
    n = len(out) - 2
    high = CENTRE + 0.5 * SW / MHZ
    low = high - (SW / MHZ) / N[0] * (N[0] - 1)
    for a, b in ((high, 4.273), (low, 4.273), (5.6, 4.273), (-0.3, 3.766), (4.781, 5.9), (4.781, -0.4)):
        n += 1
        out.append(row % (n, a, b, 1000.0))
    open("edge.peaks", "w").write("\n".join(out) + "\n")
    write_ucsf("one.ucsf", np.array([[1000.0]], dtype=np.float32), (1, 1), [("1H", MHZ, SW, CENTRE)] * 2)
    open("one.peaks", "w").write(lines[0] + "\n" + lines[1] + "\n" + row % (1, CENTRE, CENTRE, 1000.0) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    os.chdir(here)
    atoms = model1_protons("bundle.pdb", LAST)
    # on grid points of both axes (the estimate wants peaks centred on a point)
    high = CENTRE + 0.5 * SW / MHZ
    shifts = [high - (SW / MHZ) / N[1] * (12 + 13 * i) for i in range(len(atoms))]
    with open("peptide.prot", "w") as out:
        for i, (name, res, _) in enumerate(atoms):
            out.write("%4d %7.3f %5.3f %-5s %4d\n" % (i + 1, shifts[i], 0.0, name, res))
    pairs, heights = [], []
    for i in range(len(atoms)):
        for j in range(i + 1, len(atoms)):
            d = math.dist(atoms[i][2], atoms[j][2])
            if d < CUTOFF:
                pairs.append((i, j))
                heights.append(1.0e8 / d ** 6)
    axes = [("1H", MHZ, SW, CENTRE), ("1H", MHZ, SW, CENTRE)]
    for kind in ("lorentz", "gauss"):
        data = spectrum(kind, shifts, pairs, heights)
        write_ucsf(kind + ".ucsf", data, (32, 32), axes)
        grid = []
        with open(kind + ".peaks", "w") as out:
            out.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
            n = 0
            for i, j in pairs:
                for a, b in ((i, j), (j, i)):
                    g = (index(shifts[a], N[0]), index(shifts[b], N[1]))
                    grid.append(g)
                    n += 1
                    out.write("%7d %8.3f %8.3f 1 U   %9.3E  0.000E+00 e 0  0 0\n"
                              % (n, shifts[a], shifts[b], data[g]))
        if kind == "lorentz":
            write_edge_lists(open(kind + ".peaks").read().splitlines())
        found, w = estimate(data, grid, kind)
        print("%s: %d picked, %d isolated (%s); half widths %.6f %.6f ppm = %.4f %.4f Hz (built %.1f %.1f)"
              % (kind, len(grid), len(found), " ".join("%d" % (grid.index(g) + 1) for g in found),
                 w[0], w[1], w[0] * MHZ, w[1] * MHZ, HALF_HZ[0], HALF_HZ[1]))


if __name__ == "__main__":
    main()
