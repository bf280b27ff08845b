# Says which of the files named exist.
for f in "$@"; do
  if test -e "$f"; then echo "$f written"; else echo "$f not written"; fi
done
