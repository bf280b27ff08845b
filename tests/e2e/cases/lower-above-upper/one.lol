  1 GLY  HA2   2 ALA  H      5.00
  3 LYS  H     4 ALA  H      2.80
