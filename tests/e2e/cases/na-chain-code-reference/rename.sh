# The chain code "$" for every residue of the NEF file.
sed -e 's/^\( *\)\.\( *[0-9][0-9]* [A-Z]\)/\1$\2/' dna.nef > chains.nef
