# Model 2 of a bundle file against model 1 over the CA atoms of the file:
# the RMSD as written and after optimal superposition (numpy, Kabsch).
import sys
import numpy as np

models, atoms = [], None
for line in open(sys.argv[1]):
    if line.startswith("MODEL"):
        atoms = []
        models.append(atoms)
    elif line.startswith("ATOM") and line[12:16].strip() == "CA":
        atoms.append([float(line[30:38]), float(line[38:46]), float(line[46:54])])
x, y = np.array(models[1]), np.array(models[0])
xc, yc = x - x.mean(0), y - y.mean(0)
u, s, vt = np.linalg.svd(xc.T @ yc)
r = u @ np.diag([1.0, 1.0, np.sign(np.linalg.det(u @ vt))]) @ vt
print("%d CA atoms: as written %.3f A, superimposed %.3f A" % (
    len(x), np.sqrt(((x - y) ** 2).sum(1).mean()), np.sqrt(((xc @ r - yc) ** 2).sum(1).mean())))
