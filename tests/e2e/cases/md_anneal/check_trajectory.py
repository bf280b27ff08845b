# Reads the md trajectory with gemmi: the models, their atoms, and the
# covalent geometry of every model (torsion-angle dynamics keeps bond
# lengths), and that the records after the last model repeat it.
import sys
import gemmi

path = sys.argv[1]
st = gemmi.read_structure(path)
counts = {len([a for r in ch for a in r]) for m in st for ch in m}
print("models:", len(st), "atoms per model:", sorted(counts))
print("model numbers:", [m.name for m in st])
worst = 0.0
ref = None
for m in st:
    res = [r for ch in m for r in ch]
    bonds = []
    for r in res:
        n, ca, c = r.find_atom("N", "*"), r.find_atom("CA", "*"), r.find_atom("C", "*")
        bonds += [n.pos.dist(ca.pos), ca.pos.dist(c.pos)]
    for a, b in zip(res, res[1:]):
        bonds.append(a.find_atom("C", "*").pos.dist(b.find_atom("N", "*").pos))
    if ref is None:
        ref = bonds
    worst = max(worst, max(abs(x - y) for x, y in zip(bonds, ref)))
print("largest bond length change: %.3f" % worst)
lines = open(path).read().splitlines()
last = max(i for i, l in enumerate(lines) if l.startswith("ENDMDL"))
tail = [l for l in lines[last + 1:] if l.startswith("ATOM")]
model = [l for l in lines[:last] if l.startswith("ATOM")][-len(tail):]
print("final records repeat the last model:", tail == model, "; ends with END:", lines[-1].rstrip() == "END")
