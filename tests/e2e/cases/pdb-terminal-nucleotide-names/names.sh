#!/bin/sh
# Residue names and chains of the atom records of a PDB or mmCIF file
# (mmCIF: label name, chain, number, then the author's number, name and
# chain), one line per residue, and the sequence records.
case "$1" in
  *.pdb) awk '/^(ATOM|TER)/ {print substr($0, 18, 10)}' "$1" | uniq
         grep -E '^SEQRES' "$1" ;;
  *.cif) awk '$1 == "ATOM" {print $6, $7, $9, $17, $18, $19}' "$1" | uniq
         awk '/^_entity_poly_seq.hetero/,/^#/' "$1"
         awk '/^_pdbx_poly_seq_scheme.hetero/,/^#/' "$1" ;;
esac
