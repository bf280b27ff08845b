#!/bin/sh
# The PDB file with HD2 of ASP A3 renamed HQ9, an atom no form of ASP has.
sed 's/ HD2 ASP A   3/ HQ9 ASP A   3/' "$1" > "$2"
