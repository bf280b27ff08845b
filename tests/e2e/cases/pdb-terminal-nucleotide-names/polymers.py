# The polymers that gemmi finds in a PDB file: chain, polymer type and
# one-letter sequence (X for a residue it does not know), and the residue
# names Biopython reads.
import sys
import warnings

import gemmi
from Bio.PDB import PDBParser

path = sys.argv[1]
st = gemmi.read_structure(path)
st.setup_entities()
for chain in st[0]:
    poly = chain.get_polymer()
    print("gemmi chain %s: %s %s" % (chain.name, poly.check_polymer_type().name,
                                      gemmi.one_letter_code([r.name for r in poly])))
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    model = next(iter(PDBParser(QUIET=True).get_structure("x", path)))
for chain in model:
    print("Biopython chain %s:" % chain.id, " ".join(r.get_resname() for r in chain))
