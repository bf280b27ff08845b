# The secondary-structure records of the files written.
grep -e "^HELIX" -e "^SHEET" -e "^TURN" bundle.pdb | cut -c 1-40
echo "ssf records as in the header: $(grep -e "^HELIX" -e "^SHEET" -e "^TURN" bundle-ssf.pdb | cmp - /dev/stdin <<X && echo yes
$(grep -e "^HELIX" -e "^SHEET" -e "^TURN" bundle.pdb)
X
)"
sed -n '/^_struct_conf.pdbx_PDB_helix_length/,/^#/p' bundle.cif
