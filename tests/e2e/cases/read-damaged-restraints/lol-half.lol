  1 GLY  HA2   2 ALA  H       1.80
  2 ALA  HA    3 LYS  H       1.80
  4 P