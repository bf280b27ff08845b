# The parts of the written files that say how they name chains.
case $1 in
cif)
  grep -e "^_entity\.id" -e "^_entity\.type" dimer.cif
  sed -n '/^_struct_asym.entity_id/,/^#/p' dimer.cif
  echo "entity_poly_seq rows: $(awk '/^_entity_poly_seq.hetero/{f=1;next} /^#/{f=0} f' dimer.cif | wc -l)"
  awk '$1=="ATOM"{print "atom rows of chain", $7, "entity", $8}' dimer.cif | sort -u ;;
star)
  sed -n '/^save_assembly/,/^save_$/p' dimer.bmrb
  grep -e "_Entity\.Sf_framecode" -e "_Entity\.Entry_ID" -e "_Assigned_chem_shift_list\." dimer.bmrb
  sed -n '/_Atom_chem_shift.Assigned_chem_shift_list_ID/,/stop_/p' dimer.bmrb ;;
esac
