"""The gnuplot interface with gnuplot itself on the deposited bundle of 2kpu.

Usage: gnuplot_2kpu.py DRIVER DATADIR

gemmi reads the 20 models of 2kpu.pdb. DRIVER (gnufor2_driver) draws
through the gnuplot interface: the histogram of all phi angles in 36 bins,
whose data file must hold numpy.histogram's counts over the same bins
(the largest value in the last bin), once with terminal "png" (gnuplot
exits 0 and a PNG is written) and once with terminal "ps" (ghostscript
renders it without error and with ink); the C-alpha distance matrix of
model 1 as image_1 and surf_1, and the per-residue mean and spread of psi
over the bundle as plot_2, each with terminal "png". Exit 1 on a failure,
77 when gnuplot is not installed."""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

from plot_render import render

PNG = b"\x89PNG\r\n\x1a\n"


def angles(pdb):
    st = gemmi.read_structure(pdb)
    phi, psi = [], {}
    for model in st:
        for chain in model:
            polymer = chain.get_polymer()
            for i, res in enumerate(polymer):
                prev = polymer[i - 1] if i > 0 else None
                nxt = polymer[i + 1] if i + 1 < len(polymer) else None
                ph, ps = gemmi.calculate_phi_psi(prev, res, nxt)
                if not math.isnan(ph):
                    phi.append(math.degrees(ph))
                if not math.isnan(ps):
                    psi.setdefault(res.seqid.num, []).append(math.degrees(ps))
    return st, phi, psi


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    driver, data = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    if shutil.which("gnuplot") is None:
        print("gnuplot is not installed")
        return 77
    pdb = os.path.join(data, "real", "2kpu", "2kpu.pdb")
    if not os.path.exists(pdb):
        print("no data set 2kpu")
        return 1
    st, phi, psi = angles(pdb)
    ca = [r["CA"][0].pos for ch in st[0] for r in ch if r.find_atom("CA", "*")]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        def run(what, terminal, out, rows, tag):
            src = os.path.join(work, tag + ".in")
            with open(src, "w") as f:
                f.writelines(" ".join("%.6f" % v for v in r) + "\n" for r in rows)
            p = subprocess.run([driver, what, terminal, out, src, tag], cwd=work,
                               capture_output=True, text=True)
            if p.returncode != 0:
                failures.append("%s (%s): exit status %d %s" % (what, terminal, p.returncode,
                                                                p.stdout[-300:]))
            return os.path.join(work, out)

        png = run("hist", "png", "phi.png", [[v] for v in phi], "hist")
        counts = [float(line.split()[1])
                  for line in open(os.path.join(work, "data_file_hist.txt")) if line.strip()]
        want, _ = np.histogram(phi, bins=36, range=(min(phi), max(phi)))
        if counts != [float(c) for c in want]:
            failures.append("histogram counts %s differ from numpy's %s" % (counts, list(want)))
        ps = run("hist", "ps", "phi.ps", [[v] for v in phi], "histps")
        if os.path.exists(ps):
            pages, problems = render(ps, work)
            failures += problems
            if pages and not (pages[0] < 128).any():
                failures.append("the PostScript histogram has no ink")
        else:
            failures.append("no PostScript histogram written")
        dist = [[(a - b).length() for b in ca] for a in ca]
        outs = [png, run("image_1", "png", "dist.png", dist, "image"),
                run("surf_1", "png", "surf.png", dist, "surf")]
        nums = sorted(psi)
        outs.append(run("plot_2", "png", "psi.png",
                        [[n, float(np.mean(psi[n])), float(np.std(psi[n]))] for n in nums], "psi"))
        for out in outs:
            if not (os.path.exists(out) and open(out, "rb").read(8) == PNG):
                failures.append("%s: no PNG written" % os.path.basename(out))
    for f in failures:
        print(f)
    print("%d phi angles, %d residues, %d failures" % (len(phi), len(ca), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
