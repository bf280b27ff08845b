#!/usr/bin/env python3
"""Compares a calculated bundle of conformers with a reference bundle.

Both files are multi-model PDB files of the same chain. Residues that are
well defined in the reference bundle are those whose backbone dihedral
angles phi and psi both have an order parameter of at least 0.9 over the
reference models (terminal residues lack one of the angles and are left
out). Over the backbone atoms N, CA and C of those residues:

  precision   mean RMSD of the calculated conformers to their own mean
              structure after optimal superposition (Kabsch);
  accuracy    RMSD between the mean structure of the calculated bundle and
              the mean structure of the reference bundle.

Prints the figures; with --max-accuracy / --max-precision exits 1 when a
figure exceeds its limit. Independent of quarn: gemmi reads the files and
numpy does the superpositions.
"""
import argparse
import math
import sys

import gemmi
import numpy as np

BACKBONE = ("N", "CA", "C")


def models(path):
    st = gemmi.read_structure(path)
    st.remove_hydrogens()
    out = []
    for model in st:
        chain = model[0]
        res = {}
        for r in chain:
            res[r.seqid.num] = {a.name: np.array(a.pos.tolist()) for a in r}
        out.append(res)
    return out


def dihedral(p0, p1, p2, p3):
    b0, b1, b2 = p0 - p1, p2 - p1, p3 - p2
    b1 = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1) * b1
    w = b2 - np.dot(b2, b1) * b1
    return math.atan2(np.dot(np.cross(b1, v), w), np.dot(v, w))


def order_parameter(angles):
    c = sum(math.cos(a) for a in angles) / len(angles)
    s = sum(math.sin(a) for a in angles) / len(angles)
    return math.hypot(c, s)


def well_defined(bundle, cutoff):
    nums = sorted(bundle[0])
    good = []
    for i in nums:
        if i - 1 not in bundle[0] or i + 1 not in bundle[0]:
            continue
        try:
            phi = [dihedral(m[i - 1]["C"], m[i]["N"], m[i]["CA"], m[i]["C"]) for m in bundle]
            psi = [dihedral(m[i]["N"], m[i]["CA"], m[i]["C"], m[i + 1]["N"]) for m in bundle]
        except KeyError:
            continue
        if order_parameter(phi) >= cutoff and order_parameter(psi) >= cutoff:
            good.append(i)
    return good


def coords(model, residues):
    return np.array([model[i][a] for i in residues for a in BACKBONE])


def kabsch(x, y):
    """Rotation and translation that superimpose x onto y; returns x moved."""
    cx, cy = x.mean(axis=0), y.mean(axis=0)
    h = (x - cx).T @ (y - cy)
    u, _, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    return (r @ (x - cx).T).T + cy


def rmsd(x, y):
    return math.sqrt(((x - y) ** 2).sum() / len(x))


def mean_structure(sets):
    ref = sets[0]
    for _ in range(10):
        fitted = [kabsch(s, ref) for s in sets]
        mean = np.mean(fitted, axis=0)
        ref = mean
    return mean, fitted


def one_pass_mean_rmsd(sets):
    """Mean RMSD of the sets to their mean structure formed in one pass:
    every set superimposed on the first, averaged, and each set measured
    against that mean after its own superposition on it."""
    mean = np.mean([kabsch(s, sets[0]) for s in sets], axis=0)
    return sum(rmsd(kabsch(s, mean), mean) for s in sets) / len(sets)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("calculated")
    ap.add_argument("reference")
    ap.add_argument("--order", type=float, default=0.9)
    ap.add_argument("--max-accuracy", type=float)
    ap.add_argument("--max-precision", type=float)
    args = ap.parse_args()
    calc = models(args.calculated)
    ref = models(args.reference)
    good = [i for i in well_defined(ref, args.order) if all(i in m for m in calc)]
    if len(good) < 3:
        print("bundle_compare: fewer than three well-defined residues")
        return 1
    cs = [coords(m, good) for m in calc]
    rs = [coords(m, good) for m in ref]
    cmean, cfit = mean_structure(cs)
    rmean, rfit = mean_structure(rs)
    precision = sum(rmsd(f, cmean) for f in cfit) / len(cfit)
    ref_precision = sum(rmsd(f, rmean) for f in rfit) / len(rfit)
    accuracy = rmsd(kabsch(cmean, rmean), rmean)
    print("well-defined residues: %d (%s)" % (len(good), ",".join(str(i) for i in good)))
    print("conformers: %d calculated, %d reference" % (len(calc), len(ref)))
    print("precision (backbone RMSD to mean): calculated %.2f A, reference %.2f A" % (precision, ref_precision))
    print("accuracy (backbone RMSD between means): %.2f A" % accuracy)
    bad = False
    if args.max_accuracy is not None and accuracy > args.max_accuracy:
        bad = True
    if args.max_precision is not None and precision > args.max_precision:
        bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
