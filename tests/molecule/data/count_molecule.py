#!/usr/bin/env python3
"""Independent count of the atoms, residues and dihedral angles that a
sequence file gives with a residue library (the references of the mol-*
end-to-end cases were checked against it).

Usage: count_molecule.py LIBRARY SEQUENCE
An entry's own atoms are the positions first..last of its RESIDUE line; an
angle is dropped in the first residue when its second atom precedes the
residue's own atoms, and in the last residue when its third atom is not
before the residue's last own atom."""
import sys


def entries(path):
    lib, lines = {}, [l.split("#")[0].split() for l in open(path)]
    for i, w in enumerate(lines):
        if w and w[0] == "RESIDUE":
            name, ndih, nat, first, last = w[1], int(w[2]), int(w[3]), int(w[4]), int(w[5])
            angles = []
            j = i + 1
            while len(angles) < ndih:
                if lines[j]:
                    angles.append(lines[j][5:9])
                j += 1
            lib.setdefault(name, (first, last, angles, nat))
    return lib


def sequence(path):
    names = []
    for line in open(path):
        for k, w in enumerate(line.split("#")[0].split()):
            if w[0] in "0123456789+-:" or k == 1 and w.lstrip("c") not in LIB and w not in LIB:
                continue
            names.append(w[1:] if len(w) > 1 and w[0] == "c" and w[1].isupper() else w)
    return names


LIB = entries(sys.argv[1])
seq = sequence(sys.argv[2])
na = nd = 0
for i, name in enumerate(seq):
    first, last, angles, nat = LIB[name]
    na += last - first + 1
    for a in angles:
        pos = [int(x) if x.lstrip("-").isdigit() else None for x in a]
        if i == 0 and pos[1] is not None and pos[1] < first:
            continue
        if i == len(seq) - 1 and pos[2] is not None and pos[2] >= last:
            continue
        nd += 1
print(na, len(seq), nd)
