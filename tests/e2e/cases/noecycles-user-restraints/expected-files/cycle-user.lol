  2 GLY  O       6 VAL  H       1.80
