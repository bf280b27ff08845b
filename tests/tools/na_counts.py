#!/usr/bin/env python3
"""Atom and dihedral-angle counts of nucleic-acid sequences from the residue
library file: usage na_counts.py LIBFILE CASEDIR.

CASEDIR is an end-to-end case whose input reads sequence files ("read seq
name") and prints "$na $nr $nd" after each. For every such sequence the
counts are formed here from the library file alone: the atoms of every
residue proper (first to last proper atom of its entry); the angles of
every entry, less those that the molecule cannot keep: in the first
residue the angles whose second atom lies before the residue proper, in
the last residue those whose third atom is not before its last proper
atom. The counts must equal the numbers of the case's expected output.
Exit 0 when they do, 1 otherwise."""
import os
import re
import sys


def read_library(path):
    """{entry name: (first proper atom, last proper atom, [(2nd, 3rd atom)
    of every angle])}."""
    entries = {}
    lines = open(path).read().split("\n")
    k = 0
    while k < len(lines):
        w = lines[k].split()
        if w and w[0] == "RESIDUE":
            name, nang, first, last = w[1], int(w[2]), int(w[4]), int(w[5])
            angles = []
            for line in lines[k + 1:k + 1 + nang]:
                v = line.split()
                angles.append((int(v[6]), int(v[7])))
            entries[name] = (first, last, angles)
            k += nang
        k += 1
    return entries


def read_sequence(path):
    """Residue names of a sequence file (first word of every line, "#"
    starts a comment)."""
    names = []
    for line in open(path):
        w = line.split("#")[0].split()
        if w:
            names.append(w[0])
    return names


def counts(entries, names):
    """(atoms, residues, angles) of the molecule of the sequence."""
    na = nd = 0
    for i, name in enumerate(names):
        first, last, angles = entries[name]
        na += last - first + 1
        for a2, a3 in angles:
            if i == 0 and a2 < first:
                continue
            if i == len(names) - 1 and a3 >= last:
                continue
            nd += 1
    return na, len(names), nd


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    entries = read_library(sys.argv[1])
    case = sys.argv[2]
    commands = open(os.path.join(case, "input")).read().split("\n")
    printed = re.findall(r"^ (\d+) (\d+) (\d+)$", open(os.path.join(case, "expected")).read(), re.M)
    files = [c.split()[2] for c in commands if c.startswith("read seq ")]
    faults = []
    if len(files) != len(printed):
        faults.append("%d sequences read, %d count lines expected" % (len(files), len(printed)))
    for f, line in zip(files, printed):
        names = read_sequence(os.path.join(case, f))
        mine = counts(entries, names)
        given = tuple(int(x) for x in line)
        print("%s: %d atoms, %d residues, %d angles (expected output %d %d %d)" % ((f,) + mine + given))
        if mine != given:
            faults.append("%s: counts %s, expected output %s" % (f, mine, given))
    for f in faults:
        print("na_counts: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
