# Counts the entries of each file that name a terminal atom (H1, H2, H3,
# OXT, HO5', HO3'), so that a reading that drops them shows.
import re
import sys

terminal = {"H1", "H2", "H3", "OXT", "HO5'", "HO3'"}
for path in sys.argv[1:]:
    n = 0
    for line in open(path):
        line = line.split("#")[0]
        words = re.split(r"[\s()]+", line)
        n += sum(1 for w in words if w in terminal)
    print(f"{path}: {n} terminal atom names")
