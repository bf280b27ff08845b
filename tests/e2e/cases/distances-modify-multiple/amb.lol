  2 GLY  H     3 SER  H      2.00
  1 ALA  HA    2 GLY  H      1.00
