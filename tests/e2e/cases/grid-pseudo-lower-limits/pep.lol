    2 VAL  HA    2 VAL  QG1     1.80
    2 VAL  HA    2 VAL  QG2     3.20
