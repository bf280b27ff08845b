#!/usr/bin/python3
"""The cis peptide bonds that a PDB or mmCIF file names (CISPEP records,
struct_mon_prot_cis rows), against the peptide bonds that gemmi measures
in its first model: a bond is cis when its omega (CA-C-N-CA) lies within
30 degrees of 0. Residues without a peptide bond between them have no
omega and cannot be named cis."""
import math
import sys

import gemmi

path = sys.argv[1]
named = []
if path.endswith(".cif"):
    block = gemmi.cif.read(path).sole_block()
    table = block.find("_struct_mon_prot_cis.", ["label_seq_id"])
    named = [int(row[0]) + 1 for row in table]
else:
    for line in open(path):
        if line.startswith("CISPEP"):
            named.append(int(line[31:35]))
st = gemmi.read_structure(path)
residues = list(st[0][0])
measured = []
for a, b in zip(residues, residues[1:]):
    if a.find_atom("C", "*") and b.find_atom("N", "*") and a.find_atom("CA", "*") and b.find_atom("CA", "*"):
        if abs(math.degrees(gemmi.calculate_omega(a, b))) < 30:
            measured.append(b.seqid.num)
print("%s: named cis %s, measured cis %s" % (path, named, measured))
