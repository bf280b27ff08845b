# Writes the PDB file again with gemmi, without its hydrogens, as a
# heavy-atom model of another program would give it.
import sys
import gemmi

st = gemmi.read_structure(sys.argv[1])
st.remove_hydrogens()
st.write_pdb(sys.argv[2])
