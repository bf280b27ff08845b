  1 ALA  HA    3 ALA  H      1.80
