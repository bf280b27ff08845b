# Chains and residues of a PDB file as gemmi and Biopython read it.
import sys
import warnings

import gemmi
from Bio.PDB import PDBParser

path = sys.argv[1]
st = gemmi.read_structure(path)
for chain in st[0]:
    print("gemmi chain %s:" % chain.name, " ".join("%s %s" % (r.name, r.seqid.num) for r in chain))
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    model = next(iter(PDBParser(QUIET=True).get_structure("x", path)))
for chain in model:
    print("Biopython chain %s:" % chain.id, " ".join("%s %d" % (r.get_resname(), r.id[1]) for r in chain))
