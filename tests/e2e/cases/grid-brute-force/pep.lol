  2 VAL  H     3 ALA  HA     4.0
