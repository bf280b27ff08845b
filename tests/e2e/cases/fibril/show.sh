# upl: the restraints written back; cif: the atom rows of each chain
# (auth_asym_id) of the written mmCIF file and its asym table; alt: the
# alternate locations of the PDB file of states.
case $1 in
upl) grep -v '^#' back.upl ;;
cif)
  awk '$1 == "ATOM" {print "chain", $(NF-2)}' out.cif | uniq -c
  sed -n '/^_struct_asym.entity_id/,/^#/p' out.cif ;;
alt) awk '/^ATOM/ {print substr($0, 17, 1)}' gly31.pdb | uniq | tr -d '\n'; echo ;;
esac
