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

With --restraints NEF also the upper-limit violations of the calculated
bundle against the distance restraints of a NEF file (nef_upl_violations.py:
r^-6 sum over the atom pairs of a restraint id; --skip leaves out the frames
whose names hold one of the given texts, e.g. hBond):

  closest     the calculated conformer with the smallest backbone RMSD to
              the mean structure, and the share of the restraints that it
              violates by more than --cutoff (default 0.5 A);
  per conformer  the mean of that share over all calculated conformers.

Prints the figures; exits 1 when a figure is outside a limit given by
--max-accuracy, --max-precision (A), --precision-range LO,HI (calculated
precision over that of the reference bundle) or --max-violated (per cent,
closest conformer). Independent of quarn: gemmi reads the files and numpy
does the superpositions.
"""
import argparse
import math
import sys

import os

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nef_upl_violations import model_violations, nef_upper_limits  # noqa: E402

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


def compare(calculated, reference, order=0.9, restraints=None, cutoff=0.5):
    """Figures of a calculated bundle against a reference bundle (paths of
    PDB files), as a dict: the well-defined residues "good", the numbers of
    conformers, "precision", "ref_precision", "accuracy"; with restraints
    (from nef_upper_limits) also "closest" (1-based), "violated" and
    "restraints" (counts in that conformer), "share" and "mean_share"
    (per cent). None with fewer than three well-defined residues."""
    calc = models(calculated)
    ref = models(reference)
    good = [i for i in well_defined(ref, order) if all(i in m for m in calc)]
    if len(good) < 3:
        return None
    cs = [coords(m, good) for m in calc]
    rs = [coords(m, good) for m in ref]
    cmean, cfit = mean_structure(cs)
    rmean, rfit = mean_structure(rs)
    out = {"good": good, "conformers": len(calc), "ref_conformers": len(ref),
           "precision": sum(rmsd(f, cmean) for f in cfit) / len(cfit),
           "ref_precision": sum(rmsd(f, rmean) for f in rfit) / len(rfit),
           "accuracy": rmsd(kabsch(cmean, rmean), rmean)}
    if restraints is not None:
        closest = min(range(len(cfit)), key=lambda k: rmsd(cfit[k], cmean))
        shares = []
        for model in gemmi.read_structure(calculated):
            v = model_violations(model, restraints)
            shares.append((sum(x > cutoff for x in v.values()), len(v)))
        n, total = shares[closest]
        out.update(closest=closest + 1, violated=n, restraints=total,
                   share=100.0 * n / max(total, 1),
                   mean_share=sum(100.0 * a / max(b, 1) for a, b in shares) / len(shares))
    return out


def beside(value, limit):
    """value printed as the limit is (two decimals), with more decimals
    where two would show it equal to the limit that it fails."""
    for digits in (2, 3, 4, 6):
        text = "%.*f" % (digits, value)
        if text != "%.*f" % (digits, limit):
            return text
    return repr(value)


def failures(r, max_accuracy=None, max_precision=None, precision_range=None,
             max_violated=None):
    """The limits (None: not checked) that the result r of compare()
    exceeds, one message each; precision_range is "LO,HI" of the ratio
    calculated over reference precision, max_violated in per cent."""
    bad = []
    if max_accuracy is not None and r["accuracy"] > max_accuracy:
        bad.append("accuracy %s A above %.2f A" % (beside(r["accuracy"], max_accuracy), max_accuracy))
    if max_precision is not None and r["precision"] > max_precision:
        bad.append("precision %s A above %.2f A" % (beside(r["precision"], max_precision), max_precision))
    if precision_range:
        lo, hi = (float(x) for x in precision_range.split(","))
        ratio = r["precision"] / max(r["ref_precision"], 1e-9)
        if not lo <= ratio <= hi:
            bad.append("precision ratio %s outside %.2f..%.2f" % (beside(ratio, lo if ratio < lo else hi), lo, hi))
    if max_violated is not None and r["share"] > max_violated:
        bad.append("%s %% of the restraints violated above %.2f %%" % (beside(r["share"], max_violated), max_violated))
    return bad


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("calculated")
    ap.add_argument("reference")
    ap.add_argument("--order", type=float, default=0.9)
    ap.add_argument("--max-accuracy", type=float)
    ap.add_argument("--max-precision", type=float)
    ap.add_argument("--precision-range", help="LO,HI: calculated over reference precision")
    ap.add_argument("--restraints", help="NEF file with the distance restraints to check")
    ap.add_argument("--skip", default="", help="comma-separated texts of frame names to leave out")
    ap.add_argument("--cutoff", type=float, default=0.5)
    ap.add_argument("--max-violated", type=float, help="per cent, in the closest conformer")
    args = ap.parse_args()
    restraints = None
    if args.restraints:
        restraints = nef_upper_limits(args.restraints, [t for t in args.skip.split(",") if t])
    r = compare(args.calculated, args.reference, args.order, restraints, args.cutoff)
    if r is None:
        print("bundle_compare: fewer than three well-defined residues")
        return 1
    print("well-defined residues: %d (%s)" % (len(r["good"]), ",".join(str(i) for i in r["good"])))
    print("conformers: %d calculated, %d reference" % (r["conformers"], r["ref_conformers"]))
    print("precision (backbone RMSD to mean): calculated %.2f A, reference %.2f A"
          % (r["precision"], r["ref_precision"]))
    print("accuracy (backbone RMSD between means): %.2f A" % r["accuracy"])
    if args.precision_range:
        print("precision ratio (calculated / reference): %.2f"
              % (r["precision"] / max(r["ref_precision"], 1e-9)))
    if restraints is not None:
        print("restraints: %d; violated by more than %.2f A in the conformer closest to the mean "
              "(%d): %d (%.2f %%); per conformer %.2f %%"
              % (r["restraints"], args.cutoff, r["closest"], r["violated"], r["share"],
                 r["mean_share"]))
    bad = failures(r, args.max_accuracy, args.max_precision, args.precision_range,
                   args.max_violated if restraints is not None else None)
    for b in bad:
        print("FAIL:", b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
