"""Plot files of the deposited bundle of 2kpu drawn by "plot file" and
read back from ghostscript's rendering.

Usage: plot_grf_2kpu.py QUARN LIBDIR DATADIR

rama.grf holds phi and psi of every residue of the 20 models (gemmi) on
fixed axes -180..180 with a frame and a dot per residue. Every point's
mapped pixel must have ink within 4 px (a dot is a circle of radius 3
points); pixels inside the plot area farther than 6 points from every
point must have none; the text of the page (txtwrite device) must list
the tick labels -100, 0 and 100 on each axis.

viol.grf holds, as a one-column block, the number of upper-limit
violations above 0.1 A per residue over the 20 models (NEF restraints,
computed by nef_upl_violations.py), drawn as a list-mode histogram with
rectangle and a frame; the top of every bar must lie within 1.5 px of
its count's mapped height.
A4 portrait at 72 dpi: page point (X, Y) is pixel (297.5 + X, 421 - Y)."""
import math
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

from nef_upl_violations import model_violations, nef_upper_limits
from plot_2kpu import INK, page_xy
from plot_render import gs_available, render
from quarn_tools import run_quarn, script_args, real_files


def phi_psi(st):
    points = []
    for model in st:
        for chain in model:
            res = chain.get_polymer()
            for i in range(1, len(res) - 1):
                phi, psi = gemmi.calculate_phi_psi(res[i - 1], res[i], res[i + 1])
                if not (math.isnan(phi) or math.isnan(psi)):
                    points.append((math.degrees(phi), math.degrees(psi)))
    return points


def pixel(x, y, lo, hi, ylo, yhi):
    return 421 - page_xy(y, ylo, yhi), 297.5 + page_xy(x, lo, hi)


def check_rama(img, points, text, failures):
    rows, cols = np.mgrid[0:img.shape[0], 0:img.shape[1]]
    near = np.zeros(img.shape, dtype=bool)
    for x, y in points:
        r, c = pixel(x, y, -180, 180, -180, 180)
        ri, ci = int(r), int(c)
        if not (img[max(ri - 4, 0):ri + 5, max(ci - 4, 0):ci + 5] < INK).any():
            failures.append("rama: no ink near (%.1f, %.1f)" % (x, y))
        r0, r1, c0, c1 = max(ri - 8, 0), ri + 9, max(ci - 8, 0), ci + 9
        near[r0:r1, c0:c1] |= ((rows[r0:r1, c0:c1] + 0.5 - r) ** 2 +
                               (cols[r0:r1, c0:c1] + 0.5 - c) ** 2) <= 36.0
    inside = np.zeros(img.shape, dtype=bool)
    inside[421 - 247:421 + 247, int(297.5 - 247):int(297.5 + 247)] = True
    stray = (img < INK) & inside & ~near
    if stray.any():
        r, c = np.argwhere(stray)[0]
        failures.append("rama: %d inked pixels far from every point, e.g. row %d col %d"
                        % (stray.sum(), r, c))
    words = text.split()
    for label in ("-100", "0", "100"):
        if words.count(label) < 2:
            failures.append("rama: tick label %s found %d times in the page text"
                            % (label, words.count(label)))


def check_bars(img, counts, top, failures):
    n = len(counts)
    for i, count in enumerate(counts, 1):
        if count == 0:
            continue
        col = int(math.floor(297.5 + page_xy(i, 0.5, n + 0.5)))
        # Inside the plot area: the frame's outline is not the bar.
        inked = (img[421 - 248:421 + 248, col] < INK).nonzero()[0] + 421 - 248
        want = 421 - page_xy(count, 0, top)
        if inked.size == 0 or abs(inked.min() + 0.5 - want) > 1.5:
            failures.append("violations: bar %d (count %d) tops at row %s, expected %.1f"
                            % (i, count, inked.min() if inked.size else None, want))


def main(argv):
    args = script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    pdb = os.path.join(data, "real", "2kpu", "2kpu.pdb")
    files = real_files(data, "2kpu", "2kpu.nef")
    if files is None:
        return 1
    nef, = files
    if not gs_available():
        print("ghostscript (gs) is not installed")
        return 1
    st = gemmi.read_structure(pdb)
    points = phi_psi(st)
    restraints = nef_upper_limits(nef)
    nres = max(r.seqid.num for r in st[0][0])
    counts = [0] * nres
    for model in st:
        for key, v in model_violations(model, restraints).items():
            if v > 0.1:
                for r in {p[0] for p in restraints[key][1]} | {p[2] for p in restraints[key][1]}:
                    counts[r - 1] += 1
    top = max(max(counts), 1) + 1
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "rama.grf"), "w") as f:
            f.write("# phi and psi of the 20 models of 2kpu\n"
                    "X0=-180 X1=180 Y0=-180 Y1=180 autoscale=off\n")
            f.writelines("%.2f %.2f\n" % p for p in points)
            f.write('frame xtext="phi (degrees)" ytext="psi (degrees)"\ndot x y1\n')
        with open(os.path.join(work, "viol.grf"), "w") as f:
            f.write("# upper-limit violations above 0.1 A per residue, 20 models\n"
                    "X0=0.5 X1=%d.5 Y0=0 Y1=%d autoscale=off\n" % (nres, top))
            f.writelines("%d\n" % c for c in counts)
            f.write("rectangle\nframe xtext=residue ytext=violations\n")
        run = run_quarn(quarn, lib, work, ["plot file rama", "plot file viol"])
        if "ERROR" in run.stdout or run.returncode != 0:
            print(run.stdout[-3000:])
            print("quarn did not draw the plot files")
            return 1
        pages = {}
        for name in ("rama", "viol"):
            pages[name], problems = render(os.path.join(work, name + ".ps"), work)
            failures += problems
        text = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                               "-sDEVICE=txtwrite", "-sOutputFile=-",
                               os.path.join(work, "rama.ps")],
                              capture_output=True, text=True).stdout
        if not failures:
            check_rama(pages["rama"][0], points, text, failures)
            check_bars(pages["viol"][0], counts, top, failures)
    for f in failures:
        print(f)
    print("%d phi/psi points, %d residues, %d violations above 0.1 A, %d failures"
          % (len(points), nres, sum(counts), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
