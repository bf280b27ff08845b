  1 ALA  HA    2 GLY  H      1.80
  1 ALA  HA    2 GLY  H      2.00
