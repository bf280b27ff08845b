#!/usr/bin/env python3
"""Nucleic-acid strands built from dihedral angles: usage na_helix.py QUARN
LIBDIR DATADIR.

Twelve-nucleotide strands CGCGAATTCGCG of B-DNA and A-RNA (U for T) are
built by quarn from backbone and glycosidic torsions, written as PDB and
read with gemmi. The screw motion that carries the backbone and sugar atoms
of one nucleotide onto those of the next (least-squares superposition)
gives the helical twist and rise per step; adjacent phosphorus atoms are
compared too. B-DNA: rise 3.2-3.5 A, twist 34-38 degrees, P-P 6.2-7.2 A;
A-RNA: rise 2.6-3.0 A, twist 31-34 degrees, P-P 5.4-6.3 A.

The torsions start from those of the fibre models (B-DNA: Chandrasekaran &
Arnott 1989; A-RNA: Arnott, Hukins, Dover, Fuller &
Hodgson 1973). Those belong to the fibre models' own bond angles; the
library has the bond lengths and angles of the nucleic-acid structure
surveys, and its sugars are built here in the standard pucker of the
library (C2'-endo for DNA, C3'-endo for RNA: DELTA, NU2 and NU1 as the
dihedral angles of each entry's standard coordinates, read from the
library file). With the fibre torsions as they stand the strands miss the fibre
helices (the rise changes by about 0.1 A per degree of a backbone bond
angle). So the backbone geometry of one nucleotide is measured on a first
strand built by quarn, and the torsions alpha, beta, gamma, epsilon and
zeta nearest to the fibre ones (least change) that give the fibre helix
(B: 36 degrees, 3.38 A; A: 32.7 degrees, 2.81 A) are found by an
independent chain build (natural extension of reference frame) of that
geometry. They must lie within 10 degrees of the fibre values; quarn then
builds the strands with them, and the helix is measured on its PDB file.
The methylene hydrogens of the sugars are checked on the first strands: H5'
pro-S and H5'' pro-R, and in DNA H2' pro-S and H2'' pro-R, on the face of
H1'.
Exit 0 when all hold, 1 otherwise."""
import math
import os
import sys
import tempfile

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import run_quarn, script_args  # noqa: E402

FIBRE = {
    "dna": {"ALPHA": -46.8, "BETA": -146.4, "GAMMA": 36.4, "EPSI": 155.0, "ZETA": -95.2, "CHI": -98.0},
    "rna": {"ALPHA": -68.0, "BETA": 178.0, "GAMMA": 54.0, "EPSI": -153.0, "ZETA": -71.0, "CHI": -158.0},
}
# fibre helices: twist (degrees) and rise (A) per step
HELIX = {"dna": (36.0, 3.38), "rna": (32.7, 2.81)}
LIMITS = {"dna": ((3.2, 3.5), (34.0, 38.0), (6.2, 7.2)), "rna": ((2.6, 3.0), (31.0, 34.0), (5.4, 6.3))}
MAX_CHANGE = 10.0
FRAME = ["P", "O5'", "C5'", "C4'", "O4'", "C3'", "C2'", "C1'", "O3'"]
# the repeating backbone P O5' C5' C4' C3' O3'; torsion k runs over atoms
# k..k+3 of the chain: beta, gamma, delta, epsilon, zeta, alpha
BACKBONE = ["P", "O5'", "C5'", "C4'", "C3'", "O3'"]
TORSIONS = ["BETA", "GAMMA", "DELTA", "EPSI", "ZETA", "ALPHA"]
FREE = [0, 1, 3, 4, 5]


def strand(kind):
    bases = "CGCGAATTCGCG"
    names = [("D" + b if kind == "dna" else b.replace("T", "U")) for b in bases]
    names[0] += "+"
    names[-1] += "-"
    return names


SUGAR = ["DELTA", "NU2", "NU1"]


def library_sugars(path):
    """{entry name: {angle: value}} of the sugar angles of the nucleotide
    entries of a library file, the dihedral angles of their standard
    coordinates."""
    lines = open(path).read().split("\n")
    out = {}
    for k, line in enumerate(lines):
        w = line.split()
        if not w or w[0] != "RESIDUE":
            continue
        nang, nat = int(w[2]), int(w[3])
        angles = [lines[k + 1 + j].split() for j in range(nang)]
        xyz = [np.array([float(x) for x in lines[k + 1 + nang + j].split()[5:8]]) for j in range(nat)]
        found = {a[1]: dihedral(*[xyz[int(x) - 1] for x in a[5:9]]) for a in angles if a[1] in SUGAR}
        if len(found) == len(SUGAR):
            out[w[1]] = found
    return out


def angle_lines(values, names, sugars):
    out = []
    for i, n in enumerate(names, 1):
        angles = ["BETA", "GAMMA", "CHI", "EPSI"] if n.endswith("+") else \
            ["ZETA", "ALPHA", "BETA", "GAMMA", "CHI", "EPSI"]
        words = ["%s %.1f" % (a, values[a]) for a in angles] + ["%s %.1f" % (a, sugars[n][a]) for a in SUGAR]
        out.append("%4d %-4s " % (i, n) + " ".join(words[:2]))
        for k in range(2, len(words), 2):
            out.append("          " + " ".join(words[k:k + 2]))
    return out


def dihedral(a, b, c, d):
    b1 = (c - b) / np.linalg.norm(c - b)
    v = (a - b) - np.dot(a - b, b1) * b1
    w = (d - c) - np.dot(d - c, b1) * b1
    return math.degrees(math.atan2(np.dot(np.cross(b1, v), w), np.dot(v, w)))


def bond_angle(a, b, c):
    u, v = a - b, c - b
    return math.degrees(math.acos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))


def screw(a, b):
    """Rotation angle (degrees) and translation along the rotation axis of
    the rigid motion that carries the points a onto b."""
    ca, cb = a.mean(axis=0), b.mean(axis=0)
    h = (a - ca).T @ (b - cb)
    u, _, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    t = cb - r @ ca
    theta = math.degrees(math.acos(max(-1.0, min(1.0, (np.trace(r) - 1.0) / 2.0))))
    axis = np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]])
    axis /= np.linalg.norm(axis)
    return theta, abs(float(axis @ t))


def place(a, b, c, bond, angle, torsion):
    """The atom bonded to c at the given bond length, angle b-c-x and
    torsion a-b-c-x."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.cross(n, bc)
    return c + bond * (-math.cos(angle) * bc + math.sin(angle) * (math.cos(torsion) * m + math.sin(torsion) * n))


def chain_helix(bonds, angles, torsions, repeats=4):
    """Twist and rise of the regular backbone with the given bond lengths,
    bond angles (at atoms 1..6 of the repeat) and torsions."""
    a0 = math.radians(angles[0])
    pts = [np.zeros(3), np.array([bonds[0], 0.0, 0.0])]
    pts.append(pts[1] + bonds[1] * np.array([-math.cos(a0), math.sin(a0), 0.0]))
    for k in range(3, 6 * repeats + 3):
        pts.append(place(pts[k - 3], pts[k - 2], pts[k - 1], bonds[(k - 1) % 6], angles[(k - 2) % 6],
                         torsions[(k - 3) % 6]))
    return screw(np.array(pts[6:12]), np.array(pts[12:18]))


def nearest_torsions(bonds, angles, torsions, target):
    """Least change of the free torsions that gives the target twist and
    rise (Gauss-Newton on the minimum-norm step)."""
    t = np.array(torsions, float)
    scale = np.array([1.0, 10.0])

    def f(x):
        return np.array(chain_helix(bonds, angles, x))

    for _ in range(50):
        r = (np.array(target) - f(t)) * scale
        if np.linalg.norm(r) < 1e-6:
            break
        jac = np.zeros((2, len(FREE)))
        for j, k in enumerate(FREE):
            x = t.copy()
            x[k] += 0.01
            jac[:, j] = (f(x) - f(t)) / 0.01 * scale
        step = jac.T @ np.linalg.solve(jac @ jac.T, r)
        for j, k in enumerate(FREE):
            t[k] += step[j]
    return t, f(t)


def build(quarn, lib, work, kind, values):
    names = strand(kind)
    with open(os.path.join(work, kind + ".seq"), "w") as f:
        f.write("\n".join([names[0] + " 1"] + names[1:]) + "\n")
    with open(os.path.join(work, kind + ".ang"), "w") as f:
        f.write("\n".join(angle_lines(values, names, library_sugars(os.path.join(lib, "standard.lib"))))
                + "\n")
    p = run_quarn(quarn, lib, work, ["read seq %s.seq" % kind, "read ang %s.ang" % kind,
                                     "write pdb %s.pdb" % kind])
    if p.returncode != 0 or "ERROR" in p.stdout + p.stderr:
        print(p.stdout + p.stderr)
        return None
    st = gemmi.read_structure(os.path.join(work, kind + ".pdb"))
    return [{a.name: np.array(a.pos.tolist()) for a in r} for r in st[0][0]]


def backbone_geometry(xyz, i):
    """Bond lengths, bond angles and torsions of the backbone repeat from
    the phosphorus of nucleotide i to that of nucleotide i+1."""
    pts = [xyz[i][n] for n in BACKBONE] + [xyz[i + 1][n] for n in BACKBONE[:3]]
    bonds = [float(np.linalg.norm(pts[k + 1] - pts[k])) for k in range(6)]
    angles = [bond_angle(pts[k], pts[k + 1], pts[k + 2]) for k in range(6)]
    torsions = [dihedral(*pts[k:k + 4]) for k in range(6)]
    return bonds, angles, torsions


def pro_s(p, centre, first, second, h):
    """True when h is the pro-S hydrogen of centre, whose other substituents
    rank first > second > hydrogens (L-alanine's CA, ranked N > C > CB,
    gives the sign of S)."""
    c = p[centre]
    return float(np.dot(p[first] - c, np.cross(p[second] - c, p[h] - c))) > 0.0


def methylene_faults(xyz, names):
    """H5' pro-S and H5'' pro-R at C5'; in DNA H2' pro-S and H2'' pro-R at
    C2', H2'' on the face of H1' (nearer to it than H2')."""
    faults = []
    for p, n in zip(xyz, names):
        pairs = [("C5'", "O5'", "C4'", "H5'", "H5''")]
        if "H2''" in p:
            pairs.append(("C2'", "C1'", "C3'", "H2'", "H2''"))
            if np.linalg.norm(p["H1'"] - p["H2''"]) >= np.linalg.norm(p["H1'"] - p["H2'"]):
                faults.append("%s: H2'' not on the face of H1'" % n)
        for centre, first, second, hs, hr in pairs:
            if not pro_s(p, centre, first, second, hs) or pro_s(p, centre, first, second, hr):
                faults.append("%s: %s not the pro-S hydrogen of %s" % (n, hs, centre))
    return faults


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, _ = args
    faults = []
    with tempfile.TemporaryDirectory() as work:
        for kind in ("dna", "rna"):
            xyz = build(quarn, lib, work, kind, FIBRE[kind])
            if xyz is None:
                faults.append("%s: quarn failed" % kind)
                continue
            faults += methylene_faults(xyz, strand(kind))
            bonds, angles, built = backbone_geometry(xyz, 5)
            start = [FIBRE[kind].get(n, built[k]) for k, n in enumerate(TORSIONS)]
            fitted, (tw, ri) = nearest_torsions(bonds, angles, start, HELIX[kind])
            change = max(abs(fitted[k] - start[k]) for k in FREE)
            print("%s: delta %.1f deg (library sugar), fibre helix %.1f deg %.2f A with torsions %s "
                  "(largest change %.1f deg)" % (kind, built[2], tw, ri,
                                                 " ".join("%s %.1f" % (TORSIONS[k], fitted[k]) for k in FREE),
                                                 change))
            if change > MAX_CHANGE:
                faults.append("%s: torsions %.1f deg from the fibre ones" % (kind, change))
            values = dict(FIBRE[kind])
            values.update({TORSIONS[k]: float(fitted[k]) for k in FREE})
            xyz = build(quarn, lib, work, kind, values)
            if xyz is None:
                faults.append("%s: quarn failed" % kind)
                continue
            twists, rises, pps = [], [], []
            for i in range(1, len(xyz) - 1):
                a = np.array([xyz[i][n] for n in FRAME])
                b = np.array([xyz[i + 1][n] for n in FRAME])
                tw, ri = screw(a, b)
                twists.append(tw)
                rises.append(ri)
                pps.append(float(np.linalg.norm(xyz[i]["P"] - xyz[i + 1]["P"])))
            (r0, r1), (t0, t1), (p0, p1) = LIMITS[kind]
            rise, twist = float(np.mean(rises)), float(np.mean(twists))
            print("%s: rise %.2f A, twist %.1f deg, P-P %.2f-%.2f A" % (kind, rise, twist, min(pps), max(pps)))
            if not r0 <= rise <= r1:
                faults.append("%s: rise %.2f" % (kind, rise))
            if not t0 <= twist <= t1:
                faults.append("%s: twist %.1f" % (kind, twist))
            if not (p0 <= min(pps) and max(pps) <= p1):
                faults.append("%s: P-P %.2f-%.2f" % (kind, min(pps), max(pps)))
    for f in faults:
        print("na_helix: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
