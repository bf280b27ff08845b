#!/usr/bin/env python3
"""Nucleic-acid strands built from dihedral angles: usage na_helix.py QUARN
LIBDIR DATADIR.

Twelve-nucleotide strands CGCGAATTCGCG of B-DNA and A-RNA (U for T) are
built by quarn with the backbone and glycosidic torsions of the fibre models
(B-DNA: Chandrasekaran & Arnott 1989; A-RNA: Arnott, Hukins, Dover, Fuller
& Hodgson 1973), written as PDB and read with gemmi. The screw motion that
carries the backbone and sugar atoms of one nucleotide onto those of the
next (least-squares superposition) gives the helical twist and rise per
step; adjacent phosphorus atoms are compared too. B-DNA: rise 3.2-3.5 A,
twist 34-38 degrees, P-P 6.2-7.2 A; A-RNA: rise 2.6-3.0 A, twist 31-34
degrees, P-P 5.4-6.3 A. The sugar puckers of the library fix delta.
Exit 0 when all hold, 1 otherwise.

Not yet among the CTest checks. The library's phosphodiester backbone now
has the bond lengths and angles of nucleic-acid structure surveys, and every
backbone torsion comes out as given; the strands still miss the fibre
helices (B-DNA: rise 4.1 A, twist 29 degrees; A-RNA: rise 3.45 A, twist 37
degrees). DELTA follows from the library's sugar puckers (147 degrees for
DNA against the fibre model's 156; 86 for RNA against 82), and the fibre
torsions belong to the fibre models' own bond angles."""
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
LIMITS = {"dna": ((3.2, 3.5), (34.0, 38.0), (6.2, 7.2)), "rna": ((2.6, 3.0), (31.0, 34.0), (5.4, 6.3))}
FRAME = ["P", "O5'", "C5'", "C4'", "O4'", "C3'", "C2'", "C1'", "O3'"]


def strand(kind):
    bases = "CGCGAATTCGCG"
    names = [("D" + b if kind == "dna" else b.replace("T", "U")) for b in bases]
    names[0] += "+"
    names[-1] += "-"
    return names


def angle_lines(kind, names):
    out = []
    for i, n in enumerate(names, 1):
        angles = ["BETA", "GAMMA", "CHI", "EPSI"] if n.endswith("+") else \
            ["ZETA", "ALPHA", "BETA", "GAMMA", "CHI", "EPSI"]
        words = ["%s %.1f" % (a, FIBRE[kind][a]) for a in angles]
        out.append("%4d %-4s " % (i, n) + " ".join(words[:2]))
        for k in range(2, len(words), 2):
            out.append("          " + " ".join(words[k:k + 2]))
    return out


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


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, _ = args
    faults = []
    with tempfile.TemporaryDirectory() as work:
        for kind in ("dna", "rna"):
            names = strand(kind)
            with open(os.path.join(work, kind + ".seq"), "w") as f:
                f.write("\n".join(names[:1] and [names[0] + " 1"] + names[1:]) + "\n")
            with open(os.path.join(work, kind + ".ang"), "w") as f:
                f.write("\n".join(angle_lines(kind, names)) + "\n")
            p = run_quarn(quarn, lib, work, ["read seq %s.seq" % kind, "read ang %s.ang" % kind,
                                             "write pdb %s.pdb" % kind])
            if p.returncode != 0 or "ERROR" in p.stdout + p.stderr:
                print(p.stdout + p.stderr)
                faults.append("%s: quarn failed" % kind)
                continue
            st = gemmi.read_structure(os.path.join(work, kind + ".pdb"))
            res = [r for r in st[0][0]]
            xyz = [{a.name: np.array(a.pos.tolist()) for a in r} for r in res]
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
