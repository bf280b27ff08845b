#!/usr/bin/env python3
"""The names of the deoxyribose C2' protons in the NEF file of 1nk2 and in
the copy that calc_1nk2.py calculates from: usage nef_naming_1nk2.py QUARN
LIBDIR DATADIR (QUARN is not run).

The proton H2'' is cis to H1' on the sugar ring: H1'-H2'' is about 2.3 A
and H1'-H2' about 3.0 A in every pucker. This is taken from the library's
standard coordinates of each nucleotide (DA, DC, DG, DT), and confirmed by
the torsions there (H1'-C1'-C2'-H2'' about 30 degrees, cis; H1'-C1'-C2'-H2'
about 155, trans).
So of the two NOE limits H1'-H2' and H1'-H2'' of one sugar, the one to H2''
must be the tighter. In the restraint rows of the file it is the other:
the file's H2' has the tighter limit to H1' in 20 of the 23 sugars that
have both (and the tighter limit to H6/H8 of the next residue, which
H2'' faces in B-DNA, in most that have both). In the copy, which swaps the
two names in the restraint rows, H2'' is the tighter in as many; the shift
list keeps its names (H2' upfield of H2'' in every sugar, as usual in
B-DNA) and so does the copy. Exit 0 when all hold, 1 otherwise."""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calc_1nk2 import nef_copy  # noqa: E402
from covalent_check import dihedral, library_nucleotides  # noqa: E402

DNA = ("DA", "DC", "DG", "DT")


def rows(path):
    """The distance restraint rows (the 18 words) and the shift rows."""
    frame, dist, shifts = "", [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if w and w[0].startswith("save_") and len(w[0]) > 5:
                frame = w[0]
            if "distance_restraint" in frame and len(w) == 18 and w[0].isdigit():
                dist.append(w)
            elif "chemical_shift" in frame and len(w) >= 5 and w[2] in DNA:
                shifts.append(w)
    return dist, shifts


def tighter(dist, partner):
    """Per sugar (chain, residue) with limits from both H2' and H2'' to the
    partner atom (given the sugar's chain and residue number): which of
    the two has the tighter upper limit."""
    limits = {}
    for w in dist:
        if w[16] == ".":
            continue
        for (c1, n1, r1, a1), (c2, n2, a2) in (((w[3], w[4], w[5], w[6]), (w[7], w[8], w[10])),
                                                ((w[7], w[8], w[9], w[10]), (w[3], w[4], w[6]))):
            if r1 in DNA and a1 in ("H2'", "H2''") and partner(c1, int(n1)) == (c2, int(n2), a2):
                limits.setdefault((c1, int(n1)), {})[a1] = float(w[16])
    return {k: min(v, key=v.get) for k, v in limits.items() if len(v) == 2 and v["H2'"] != v["H2''"]}


def main():
    if len(sys.argv) != 4:
        print(__doc__.split("\n")[1])
        return 2
    lib, data = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    nef = os.path.join(data, "real", "1nk2", "1nk2.nef")
    faults = []
    library = library_nucleotides(os.path.join(lib, "standard.lib"))
    for res in DNA:
        a = library[res][0]
        cis = np.linalg.norm(a["H1'"] - a["H2''"])
        trans = np.linalg.norm(a["H1'"] - a["H2'"])
        t2 = dihedral(a["H1'"], a["C1'"], a["C2'"], a["H2''"])
        t1 = dihedral(a["H1'"], a["C1'"], a["C2'"], a["H2'"])
        print("%s library: H1'-H2'' %.2f A (torsion %.0f), H1'-H2' %.2f A (torsion %.0f)" % (res, cis, t2, trans, t1))
        if not (cis < 2.6 and trans > 2.8 and abs(t2) < 60 and abs(t1) > 120):
            faults.append("%s: H2'' is not the proton cis to H1' in the library" % res)
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "1nk2.nef")
        nef_copy(nef, copy, False)
        file_rows, file_shifts = rows(nef)
        copy_rows, copy_shifts = rows(copy)
    seq = {}
    for w in file_rows:
        seq[(w[3], int(w[4]))] = w[5]
    intra = lambda c, n: (c, n, "H1'")
    # H6 of a pyrimidine, H8 of a purine in the next residue of the strand.
    nxt = lambda c, n: (c, n + 1, "H8" if seq.get((c, n + 1)) in ("DA", "DG") else "H6")
    for label, table, want, least in (("file", file_rows, "H2'", 18), ("copy", copy_rows, "H2''", 18)):
        t = tighter(table, intra)
        n = sum(v == want for v in t.values())
        s = tighter(table, nxt)
        m = sum(v == want for v in s.values())
        print("%s: tighter limit to H1' from %s in %d of %d sugars, to the next H6/H8 in %d of %d" %
              (label, want, n, len(t), m, len(s)))
        if len(t) < 20 or n < least or 2 * m <= len(s):
            faults.append("%s: %s is not the tighter limit as expected" % (label, want))
    for label, shifts in (("file", file_shifts), ("copy", copy_shifts)):
        h2 = {}
        for w in shifts:
            if w[3] in ("H2'", "H2''"):
                h2.setdefault((w[0], w[1]), {})[w[3]] = float(w[4])
        both = [v for v in h2.values() if len(v) == 2]
        up = sum(v["H2'"] < v["H2''"] for v in both)
        print("%s shifts: H2' upfield of H2'' in %d of %d sugars" % (label, up, len(both)))
        if len(both) < 20 or up != len(both):
            faults.append("%s: shift list names H2'/H2'' unlike B-DNA" % label)
    for f in faults:
        print("nef_naming_1nk2: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
