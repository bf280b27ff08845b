  1 ALA  HA    2 GLY  H      2.40
  4 VAL  HA    4 VAL  QG2    2.60
