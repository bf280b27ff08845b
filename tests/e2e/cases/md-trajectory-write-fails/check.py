# Reads an md trajectory with gemmi: its size, models and atoms per model,
# and whether every line is a whole PDB record.
import os
import sys
import gemmi

path = sys.argv[1]
lines = open(path).read().split("\n")
print(path, os.path.getsize(path), "bytes; whole lines:", all(len(l) == 80 for l in lines[:-1]) and lines[-1] == "")
st = gemmi.read_structure(path)
print("models:", [m.name for m in st], "atoms:", sorted({m.count_atom_sites() for m in st}))
