# The NEF file written after the read against the one read (dates and
# identifiers apart), and the first peak rows of the file.
grep -v -e creation_date -e uuid final.nef > a.txt
grep -v -e creation_date -e uuid again.nef > b.txt
if cmp -s a.txt b.txt; then echo "    the NEF file written again is the same"; else echo "    the NEF files differ"; fi
awk '/_nef_peak.atom_name_2/ {n = 5} n > 0 && NF > 8 {print; n--}' final.nef
