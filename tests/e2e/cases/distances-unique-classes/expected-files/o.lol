  1 ALA  HA      2 GLY  H       2.00
