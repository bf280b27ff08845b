# A lower limit of the pair of the 1000000 A upper limit, and one alone
  1 ALA  HA    3 ALA  H      1.80
  3 ALA  H     4 ALA  H      2.00
