# Prints the ppm and grid indices of picked peaks 73 to 77 of the peak data
# file $2, headed $1; "weights" prints the check of the peak weights.
if [ "$1" = weights ]; then
  awk '/^peak/ { getline; if ($22 != -999) { n = $19 < 1 ? 1 : $19; d = $7 - $8 * $22 / n; if (d < 0) d = -d;
       if (d > 2e-5) bad++; else ok++; o[$22]++ } }
       END { print ok + 0, "weights agree,", bad + 0, "differ"; for (v in o) print "order", v, o[v] }' "$2" | sort
else
  awk -v h="$1" '/^peak +7[3-7]$/ { getline; print h, $1, $2, $14, $15 }' "$2"
fi
