# Three models of rigid.pdb: the peptide part (residues 1 to 6) turned
# about the z axis through the origin by 0, 30 and 60 degrees; the tensor
# residue stays.
import math
lines = open("rigid.pdb").read().splitlines()
atoms = [l for l in lines if l.startswith("ATOM")]
out = []
for m, deg in enumerate((0.0, 30.0, 60.0), start=1):
    out.append("MODEL     %4d" % m)
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    for l in atoms:
        x, y, z = float(l[30:38]), float(l[38:46]), float(l[46:54])
        if l[17:20] != "TEN":
            x, y = c * x - s * y, s * x + c * y
        out.append(l[:30] + "%8.3f%8.3f%8.3f" % (x, y, z) + l[54:])
    out.append("ENDMDL")
out.append("END")
open("bundle.pdb", "w").write("\n".join(out) + "\n")
