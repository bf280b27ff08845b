  3 LYS  H       4 ALA  H       5.00  #peak 1
  1 GLY  HA2     2 ALA  H       3.00  #peak 2
