#!/usr/bin/env python3
"""Writes the peptide fixture of the end-to-end case shiftassign-peptide.

usage: make_assign_peptide.py QUARN LIBDIR NEF OUTDIR

The peptide is residues 56 to 67 of 2kpu (SGSEPGEHDYEV, numbered 1 to 12),
with the deposited shifts of those residues as ref.prot. quarn makes the
expected peaks of the six triple-resonance types N15HSQC, HNCO, HNCA,
HN(CO)CA, HNCACB and CBCA(CO)NH and copies them into peak lists at the
reference shifts ("peaks expcopy ... shifts=prot"); this script keeps the
copied peaks whose atoms all have a shift, drops their assignments, adds
Gaussian noise of a quarter of the accuracy (H 0.03, N and C 0.4 ppm; numpy
generator seed 7) and writes them in shuffled order as <list>.peaks with a
#TOLERANCE line of those accuracies.
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import run_quarn  # noqa: E402

FIRST, LAST = 56, 67
LISTS = [("hsqc", "N15HSQC"), ("hnco", "HNCO"), ("hnca", "HNCA"), ("hncoca", "HN(CO)CA"),
         ("hncacb", "HNCACB"), ("cbcaconh", "CBCA(CO)NH")]
ACC = {"H": 0.03, "N": 0.4, "C": 0.4}


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    quarn, lib, nef, out = argv
    os.makedirs(out, exist_ok=True)
    run_quarn(quarn, lib, out, [f'read nef {nef} take="nef_molecular_system nef_chemical_shift_list" info=none',
                                "write prot full info=none", "write seq full info=none"])
    names = []
    with open(os.path.join(out, "full.seq")) as f:
        for line in f:
            p = line.split()
            if len(p) >= 2 and FIRST <= int(re.sub(r"[^0-9]", "", p[1])) <= LAST:
                names.append(p[0])
    with open(os.path.join(out, "pep.seq"), "w") as f:
        for k, n in enumerate(names, 1):
            f.write(f"{n} {k}\n")
    with open(os.path.join(out, "full.prot")) as f, open(os.path.join(out, "ref.prot"), "w") as g:
        k = 0
        for line in f:
            p = line.split()
            r = int(re.sub(r"[^0-9]", "", p[4]))
            if FIRST <= r <= LAST and float(p[1]) != 999.0:
                k += 1
                g.write(f"{k:6d} {float(p[1]):7.3f} {float(p[2]):5.3f} {p[3]:<5} {r - FIRST + 1:4d}\n")
    for name in ("full.prot", "full.seq"):
        os.remove(os.path.join(out, name))
    lines = ["read seq pep.seq info=none", "read prot ref.prot info=none"]
    for k, (name, kind) in enumerate(LISTS):
        lines.append(f"peaks expected name={name} type={kind}" + (" append" if k else "") + " info=none")
    for k, (name, _) in enumerate(LISTS, 1):
        lines += [f"peaks expcopy name={name} list={name} shifts=prot info=none"]
    for k, (name, _) in enumerate(LISTS, 1):
        lines += [f'peaks select selection="** list={k}" info=none', f"write peaks {name}-copy info=none"]
    p = run_quarn(quarn, lib, out, lines)
    if p.returncode != 0:
        print(p.stdout + p.stderr)
        return 1
    rng = np.random.default_rng(7)
    for name, kind in LISTS:
        path = os.path.join(out, f"{name}-copy.peaks")
        head, peaks = [], []
        with open(path) as f:
            for line in f:
                if line.startswith("#"):
                    if not line.startswith("#INAME"):
                        head.append(line)
                    continue
                p = line.split()
                pos = [float(x) for x in p[1:1 + len(kind_nuclei(head))]]
                if any(x >= 999.0 for x in pos):
                    continue
                peaks.append(pos)
        os.remove(path)
        nuc = kind_nuclei(head)
        tol = [ACC[x] for x in nuc]
        order = rng.permutation(len(peaks))
        with open(os.path.join(out, f"{name}.peaks"), "w") as g:
            g.write(f"# Number of dimensions {len(nuc)}\n#SPECTRUM {kind} {' '.join(spectrum_names(head))}\n")
            g.write("#TOLERANCE " + " ".join(f"{t:.3f}" for t in tol) + "\n")
            for k, i in enumerate(order, 1):
                pos = [x + rng.normal(0.0, t / 4.0) for x, t in zip(peaks[i], tol)]
                g.write(f"{k:6d} " + " ".join(f"{x:8.3f}" for x in pos) +
                        " 1 U   0.000E+00  0.000E+00 e 0" + " 0" * len(nuc) + "\n")
    return 0


def spectrum_names(head):
    for line in head:
        if line.startswith("#SPECTRUM"):
            return line.split()[2:]
    raise ValueError("no #SPECTRUM line")


def kind_nuclei(head):
    """The nucleus letter of every dimension, from its name (H, HC: H)."""
    return ["H" if n.startswith("H") else n[0] for n in spectrum_names(head)]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
