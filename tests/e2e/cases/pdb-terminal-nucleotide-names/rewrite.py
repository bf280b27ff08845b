# A PDB file rewritten as mmCIF by gemmi, as another program writes it:
# the residue names of the PDB records in the label and author columns.
import sys

import gemmi

st = gemmi.read_structure(sys.argv[1])
st.setup_entities()
st.make_mmcif_document().write_file(sys.argv[2])
