  1 GLY  HA2   2 ALA  H      1.8
