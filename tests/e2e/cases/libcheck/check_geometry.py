#!/usr/bin/python3
"""The covalent geometry report of quarn (argv[2]) against the written PDB
file (argv[1]) measured by gemmi: per section the number of lines and the
largest difference from gemmi's bond lengths, angles and dihedrals, and
the number of bonds against a count of the tree: atoms - chains + rings."""
import math
import re
import sys

import gemmi

st = gemmi.read_structure(sys.argv[1])
pos = {}
for r in st[0][0]:
    for a in r:
        pos[(a.name, r.name, r.seqid.num)] = a.pos


def key(s):
    w = s.split()
    return (w[0], w[1], int(w[2]))


section, count, worst, bonded = None, {}, {}, {}
for line in open(sys.argv[2]):
    line = line.rstrip()
    if line.endswith(":"):
        section = line.split()[0] + " " + line.split()[1].rstrip(":")
        continue
    if not line.strip() or line.split()[0] == "Atom":
        continue
    if section.startswith("Planarity"):
        m = re.match(r"\s*(\S+\s+\S+\s+\d+)\s+(\S+)$", line)
        atoms, value = [key(m.group(1))], float(m.group(2))
        # The dihedral i-b1-b2-b3 over the partners in ascending atom order.
        atoms += sorted(bonded[atoms[0]], key=lambda a: order[a])
    else:
        parts = line.split(" - ")
        last = parts[-1].split()
        value = float(last[-1])
        parts[-1] = " ".join(last[:-1])
        atoms = [key(p) for p in parts]
    p = [pos[a] for a in atoms]
    if section == "Bond lengths":
        ref = p[0].dist(p[1])
        for a, b in ((atoms[0], atoms[1]), (atoms[1], atoms[0])):
            bonded.setdefault(a, []).append(b)
    elif section == "Bond angles":
        ref = math.degrees(gemmi.calculate_angle(*p))
    else:
        ref = math.degrees(gemmi.calculate_dihedral(*p))
    d = abs(ref - value)
    if section != "Bond lengths" and section != "Bond angles":
        d = min(d, 360 - d)
    count[section] = count.get(section, 0) + 1
    worst[section] = max(worst.get(section, 0.0), d)
    if section == "Bond lengths":
        order = {a: i for i, a in enumerate(pos)}
for s in count:
    print("%-22s %3d lines, largest difference from gemmi %.3f" % (s, count[s], worst[s]))
print("atoms %d, bonds expected %d (one chain, two rings)" % (len(pos), len(pos) - 1 + 2))
