  2 GLY  O       6 VAL  H       1.80
  3 SER  O       7 LEU  H       1.80
