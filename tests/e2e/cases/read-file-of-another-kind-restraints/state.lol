  1 GLY  HA2   2 ALA  H       1.80
  2 ALA  HA    3 LYS  H       1.80
  4 PHE  HA    5 ALA  H       2.00
  5 ALA  HA    6 VAL  H       1.90
