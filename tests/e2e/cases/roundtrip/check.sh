# The first file of each kind against the third (dates, identifiers and
# the mmCIF block, named after its file, apart).
for f in prot1.prot bmrb1.bmrb upl1.upl upl1.tbl peaks1.peaks xpk1.xpk sparky1.sparky ang1.ang pdb1.pdb cif1.cif cor1.cor nef1.nef; do
  b=${f%1.*}; e=${f#*.}
  grep -v -e '^data_' -e '_entry.id' -e creation_date -e uuid ${b}1.$e > a.txt
  grep -v -e '^data_' -e '_entry.id' -e creation_date -e uuid ${b}3.$e > b.txt
  if cmp -s a.txt b.txt; then echo "    $b ($e): the third file is the first"; else echo "    $b ($e): the files differ"; fi
done
