  2 VAL  H     3 ALA  H      3.5
