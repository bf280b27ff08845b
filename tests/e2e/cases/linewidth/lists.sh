#!/bin/sh
# Lines of peak test files without the value lines (the lines that hold a
# decimal point): the counts, neighbour and match lists and flags.
#   sh lists.sh same A B   whether A and B agree in those lines
#   sh lists.sh full N F   how many neighbour lists of F hold N entries
case $1 in
  same) grep -v '^ .*[.]' "$2" > lists.a; grep -v '^ .*[.]' "$3" > lists.b
        cmp lists.a lists.b && echo "same counts, lists and flags" ;;
  full) echo "$(grep -c "^neigh\( *[0-9]*\)\{$2\}\$" "$3") of $(grep -c '^neigh' "$3") neighbour lists hold $2 entries" ;;
esac
