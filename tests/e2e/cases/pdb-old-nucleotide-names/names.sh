#!/bin/sh
# Four-character atom names (columns 13-16) of the atom records of a PDB
# file, and every atom name that a residue of it holds twice.
awk '/^ATOM/ && substr($0, 13, 1) != " " {print substr($0, 13, 4), substr($0, 18, 3), substr($0, 23, 4)}' "$1"
awk '/^ATOM/ {k = substr($0, 23, 4) "/" substr($0, 13, 4); if (seen[k]++) print "twice:", k}' "$1"
