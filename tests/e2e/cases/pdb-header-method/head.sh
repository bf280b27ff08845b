# The header lines of a PDB file after HEADER (which holds the date), up to
# its first MODEL or ATOM record.
awk '/^(MODEL|ATOM)/ {exit} !/^HEADER/ {print}' "$1"
