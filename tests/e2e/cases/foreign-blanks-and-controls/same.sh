# same.sh plain other: compares the copies written back from the two
# files (without the time stamps of a NEF file).
grep -v -e creation_date -e uuid plain.out > plain.cmp
grep -v -e creation_date -e uuid other.out > other.cmp
if cmp -s plain.cmp other.cmp; then echo "  $2 reads as $1"; else echo "  $2 DIFFERS from $1"; fi
