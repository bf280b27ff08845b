#!/usr/bin/python3
"""Writes the shift list and the two 2D 1H-1H NOESY lists of this case.

seg.pdb holds residues 10 to 14 of 2kpu (model 1, renumbered 1 to 5). Every
proton gets a shift, the protons of a methyl group one shift together; every
pair of proton groups closer than 4.5 A (r^-6 sum) gives two peaks, (i,j)
and (j,i), with volume 1e6 r^-6, and every group one diagonal peak. Two
groups share a shift within 0.01 ppm (THR 1 HB and LEU 4 HG), so that their
peaks overlap. noesy.peaks has the columns H1 H2, swapped.peaks the same
peaks with the columns swapped ("NOESY H2 H1") and the tolerances 0.01 and
0.03 given per column.

    ./make_fixture.py
"""
import random
import gemmi
import numpy as np

random.seed(11)
st = gemmi.read_structure("seg.pdb")
atoms = [(a.name, r.seqid.num, r.name, np.array(a.pos.tolist()))
         for r in st[0][0] if r.seqid.num <= 5 for a in r if a.element.name == "H"]

def group(name, rn):
    if (len(name) == 4 and name[:2] in ("HG", "HD")) or (rn == "ALA" and name[:2] == "HB"):
        return name[:-1]
    return name

groups, gshift = [], {}
for n, res, rn, _ in atoms:
    g = (group(n, rn), res)
    if g not in gshift:
        lo, hi = {"H": (7.6, 8.9), "HA": (3.8, 4.9)}.get(n, (0.8, 3.2))
        gshift[g] = round(random.uniform(lo, hi), 3)
        groups.append(g)
gshift[("HG", 4)] = round(gshift[("HB", 1)] + 0.006, 3)
with open("seg.prot", "w") as out:
    for i, (n, res, rn, _) in enumerate(atoms):
        out.write("%4d %7.3f %5.3f %-5s %4d\n" % (i + 1, gshift[(group(n, rn), res)], 0.0, n, res))
members = {g: [x for n, res, rn, x in atoms if (group(n, rn), res) == g] for g in groups}
peaks = []
for gi in groups:
    for gj in groups:
        if gi != gj:
            s = sum(np.linalg.norm(a - b) ** -6 for a in members[gi] for b in members[gj])
            if s ** (-1 / 6) < 4.5:
                peaks.append((gshift[gi], gshift[gj], 1e6 * s))
    peaks.append((gshift[gi], gshift[gi], 1e6 * 50 * len(members[gi])))
peaks.sort()
noisy = [(p1 + random.uniform(-0.004, 0.004), p2 + random.uniform(-0.004, 0.004),
          v * random.uniform(0.9, 1.1)) for p1, p2, v in peaks]
for name, head, cols in (("noesy", "NOESY H1 H2\n", (0, 1)),
                         ("swapped", "NOESY H2 H1\n#TOLERANCE 0.01 0.03\n", (1, 0))):
    with open(name + ".peaks", "w") as out:
        out.write("# Number of dimensions 2\n#SPECTRUM " + head)
        for k, p in enumerate(noisy):
            out.write("%7d %8.3f %8.3f 1 U   %9.3E  0.000E+00 e 0  0 0\n"
                      % (k + 1, p[cols[0]], p[cols[1]], p[2]))
print(len(atoms), "protons,", len(groups), "groups,", len(peaks), "peaks")
