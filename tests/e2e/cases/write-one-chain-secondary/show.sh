# The secondary-structure records of a written file and the chains its
# atom rows hold.
case $1 in
*.pdb)
  grep -e "^HELIX" -e "^SHEET" "$1"
  awk '$1=="ATOM"{print "atom rows of chain", substr($0,22,1)}' "$1" | sort -u ;;
*.cif)
  for c in struct_conf struct_sheet struct_sheet_order struct_sheet_range pdbx_struct_sheet_hbond; do
    echo "$c:"
    awk -v c="_$c." 'index($0,c)==1{f=1;next} f&&/^#/{f=0} f&&!/^_/&&!/^loop_/' "$1"
  done
  awk '$1=="ATOM"{print "atom rows of chain", $7}' "$1" | sort -u ;;
esac
