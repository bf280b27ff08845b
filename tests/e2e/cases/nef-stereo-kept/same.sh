# Whether two NEF files are the same apart from their creation dates and
# identifiers.
strip() { grep -v -e creation_date -e uuid "$1"; }
if [ "$(strip "$1")" = "$(strip "$2")" ]; then echo "$1 and $2 are the same"; else diff "$1" "$2"; fi
