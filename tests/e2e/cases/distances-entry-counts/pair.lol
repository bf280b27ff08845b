  3 SER  HA     4 TRP  H       1.80
