  2 ALA  H     1 GLY  HA2    5.00
  2 ALA  QB    2 ALA  H      6.00
  4 ALA  QB    2 ALA  HA     6.50
  4 ALA  H     2 ALA  HA     0.00
  3 LYS  H     4 ALA  H      3.20
