$1 == "ATOM" { n[$NF]++; if ($3 == "H") h[$NF]++ }
END { for (k = 1; k <= 2; k++) if (k in n) print "model", k, n[k], "atoms,", h[k] + 0, "protons" }
