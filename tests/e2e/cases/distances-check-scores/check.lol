  1 ALA  HA    6 ALA  H      2.0
