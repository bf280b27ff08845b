# The distance frames of a written NEF file.
awk '/save_nef_distance_restraint_list/ {p = 1} p {print} /^save_$/ {p = 0}' "$1"
