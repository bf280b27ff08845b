# Two lower limits, one on the pair of an upper limit
  1 ALA  HA    3 ALA  H      1.80
  2 GLY  H     3 ALA  H      2.50
