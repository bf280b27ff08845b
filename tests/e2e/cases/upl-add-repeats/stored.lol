  2 ALA  HA    3 LYS  H      1.8
