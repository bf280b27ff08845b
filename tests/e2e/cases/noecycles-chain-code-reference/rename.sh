# The chain code "$" (one character, so that the bundle fits the PDB
# format) for every residue of the NEF file.
sed -e 's/ \.\( *[0-9][0-9]* [A-Z][A-Z][A-Z] \)/ $\1/g' -e 's/ \.\( *[0-9][0-9]* [A-Z][A-Z][A-Z]\)$/ $\1/' pep.nef > chains.nef
