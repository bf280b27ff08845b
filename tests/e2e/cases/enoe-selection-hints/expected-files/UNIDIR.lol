  2 GLY  HA2     2 GLY  HA3     1.86  # uni-dir  reff= 2.32; 2 HA2   2 HA3; norm i-->j: 2  HA2; applied:  *errUni
