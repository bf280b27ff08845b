  1 ALA  HA      2 GLY  H       0.01  # bi-dir   reff= 2.48; 1 HA   2 H; norm i-->j: 1 HA ,norm j-->i: 2 H; applied:  *errBi
  2 GLY  HA2     2 GLY  HA3     0.01  # uni-dir  reff= 2.32; 2 HA2   2 HA3; norm i-->j: 2  HA2; applied:  *errUni
  4 VAL  HA      4 VAL  QG1     0.01  # bi-dir   reff= 2.89; 4 QG1   4 HA; norm i-->j: 4 QG1 ,norm j-->i: 4 HA; applied:  *errStereo(  0.0000) *errMeth *errBi
