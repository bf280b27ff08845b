/^MODEL/ { m = $2 }
/^ATOM/ { n[m]++; if ($NF == "H") h[m]++ }
END { for (k = 1; k <= 2; k++) if (k in n) print "model", k, n[k], "atoms,", h[k] + 0, "protons" }
