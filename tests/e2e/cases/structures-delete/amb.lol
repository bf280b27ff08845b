  1 ALA  HA    2 GLY  H      3.00
