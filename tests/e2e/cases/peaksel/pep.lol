# Lower limit of the peptide
  1 ALA  H     2 GLY  H      2.00  # lower
