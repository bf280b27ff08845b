#!/usr/bin/env python3
"""The DNA duplex of a calculated 1nk2 bundle: usage na_duplex.py BUNDLE NEF
[--max-conformers N] [--cutoff C] [--max-pair P].

Read with gemmi, independently of quarn. Chain A (residues 1-16) pairs with
chain B (17-32): residue i with 33-i. Over the central 12 base pairs
(A3-A14) of every conformer:
- Watson-Crick hydrogen bond N1 (purine) - N3 (pyrimidine): mean of every
  pair 2.7-3.1 A (or up to P);
- rise and twist per step in base-pair frames (origin between the C1'
  atoms, long axis C1' to C1', normal of the ring planes): rise along the
  mean normal, twist between the long axes about it; means 3.1-3.6 A and
  30-40 degrees (B-DNA 3.38 A, 36 degrees).
The DNA upper distance limits of the NEF file (both atoms in residues 1-32)
may be violated by more than 0.5 A (or C) in at most N conformers each
(default 3). check() with the library directory first finds the
nucleotides whose own limits ask for a sugar pucker that the library
cannot close (na_pucker.py), names them with the ring angles that pucker
would need, and measures a violation of such a limit from the shortest
distance that the closable rings of the conformer's pucker family reach.
Every step of the central base pairs of every conformer must turn the
right way (twist above 0: no stretch of left-handed duplex).
Sugars: the pseudorotation phase P and amplitude of every ring (Altona &
Sundaralingam 1972, from the five ring torsions); most puckers of the
central base pairs (both strands) south (P 90-200 degrees). Every ring of
every conformer closed: C4'-O4' 1.40-1.49 A, C4'-O4'-C1' and C3'-C4'-O4'
100-114 degrees (an open ring is far from these; the closure restraints
of naring hold the angles within a few degrees of 106-110).
Exit 0 when all hold, 1 otherwise.

The file names the cytosine amino protons the other way round from the
chemical component dictionary and the shift statistics (its H42 is the
Watson-Crick proton: O6-H42 hydrogen bonds, H42 near 8.2-8.6 ppm); the
bundle is calculated from a copy with DC H41/H42 swapped (calc_1nk2.py),
and with the deoxyribose H2'/H2'' swapped in the restraint rows, which the
file names the other way round too (nef_naming_1nk2.py); the limits are
those of the copy."""
import argparse
import math
import os
import sys

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from na_helix import bond_angle, dihedral  # noqa: E402
from na_pucker import phase_ranges, reachable  # noqa: E402
from nef_upl_violations import nef_upper_limits, violations  # noqa: E402

PURINES = {"DA", "DG"}
CENTRAL = range(3, 15)


RING = ["N1", "C2", "N3", "C4", "C5", "C6"]


def pair_frame(a, b):
    """Origin (mid-point of the C1' atoms), long axis (C1' of strand A to
    C1' of strand B), normal of the base pair (least-squares plane of the
    six-membered rings of both bases) and the Watson-Crick N1-N3 distance."""
    pa = {x.name: np.array(x.pos.tolist()) for x in a}
    pb = {x.name: np.array(x.pos.tolist()) for x in b}
    ring = np.array([pa[n] for n in RING] + [pb[n] for n in RING])
    normal = np.linalg.svd(ring - ring.mean(axis=0))[2][2]
    wc = np.linalg.norm(pa["N1" if a.name in PURINES else "N3"] - pb["N1" if b.name in PURINES else "N3"])
    return (pa["C1'"] + pb["C1'"]) / 2.0, pb["C1'"] - pa["C1'"], normal, float(wc)


SUGAR = ["C4'", "O4'", "C1'", "C2'", "C3'"]


def sugar(res):
    """Pseudorotation phase (0-360 degrees) and amplitude of the sugar ring,
    the bond C4'-O4' and the angles C4'-O4'-C1' and C3'-C4'-O4'."""
    p = {x.name: np.array(x.pos.tolist()) for x in res}
    ring = [p[n] for n in SUGAR]
    # nu0 = C4'-O4'-C1'-C2', nu1 = O4'-C1'-C2'-C3', ..., nu4 = C3'-C4'-O4'-C1'
    nu = [dihedral(*[ring[(k + j) % 5] for j in range(4)]) for k in range(5)]
    n0, n1, n2, n3, n4 = nu
    phase = math.degrees(math.atan2((n4 + n1) - (n3 + n0),
                                    2.0 * n2 * (math.sin(math.radians(36.0)) + math.sin(math.radians(72.0)))))
    amplitude = n2 / math.cos(math.radians(phase))
    return (phase % 360.0, amplitude, float(np.linalg.norm(p["C4'"] - p["O4'"])),
            bond_angle(p["C4'"], p["O4'"], p["C1'"]), bond_angle(p["C3'"], p["C4'"], p["O4'"]))


def duplex(model):
    """Per central base pair the N1-N3 distance; per step rise (along the
    mean normal of the two pairs) and twist (angle between the long axes
    projected on the plane perpendicular to it)."""
    strands = {c.name: {r.seqid.num: r for r in c} for c in model if c.name in ("A", "B")}
    frames = [pair_frame(strands["A"][i], strands["B"][33 - i]) for i in CENTRAL]
    axis = frames[-1][0] - frames[0][0]
    rises, twists = [], []
    for f, g in zip(frames, frames[1:]):
        n1 = f[2] if f[2] @ axis > 0 else -f[2]
        n2 = g[2] if g[2] @ axis > 0 else -g[2]
        z = (n1 + n2) / np.linalg.norm(n1 + n2)
        rises.append(float((g[0] - f[0]) @ z))
        y1, y2 = f[1] - (f[1] @ z) * z, g[1] - (g[1] @ z) * z
        twists.append(math.degrees(math.atan2(np.cross(y1, y2) @ z, y1 @ y2)))
    return [f[3] for f in frames], rises, twists


def check(bundle, nef, max_conformers=3, cutoff=0.5, max_pair=3.1, out=sys.stdout, lib=None, chi_range=None):
    """Faults of the duplex of the bundle (empty when all hold), with the
    figures printed to out. With the library directory lib, a nucleotide
    whose own limits ask for a sugar pucker that the library cannot close
    (na_pucker.py; CHI within naform's centre +- chi_range) is named, and
    its limits are judged against the shortest distances that the closable
    rings of each conformer's pucker family reach."""
    st = gemmi.read_structure(bundle)
    faults = []
    hbonds, rises, twists, left = [], [], [], 0
    central = set(CENTRAL) | {33 - i for i in CENTRAL}
    phases, rings = [], []
    for model in st:
        h, r, t = duplex(model)
        hbonds.append(h)
        rises += r
        twists += t
        left += any(x <= 0.0 for x in t)
        for c in model:
            for res in c:
                if c.name in ("A", "B") and res.name.rstrip("+-") in ("DA", "DC", "DG", "DT"):
                    g = sugar(res)
                    rings.append(g)
                    if res.seqid.num in central:
                        phases.append(g)
    per_pair = np.mean(np.array(hbonds), axis=0)
    rise, twist = float(np.mean(rises)), float(np.mean(twists))
    out.write("N1-N3 per base pair (mean over %d conformers): %s\n" %
              (len(st), " ".join("%.2f" % x for x in per_pair)))
    out.write("rise %.2f A, twist %.1f deg per step (central 12 base pairs); "
              "conformers with a left-handed step: %d\n" % (rise, twist, left))
    if not all(2.7 <= x <= max_pair for x in per_pair):
        faults.append("Watson-Crick N1-N3 outside 2.7-%.2f A" % max_pair)
    if not 3.1 <= rise <= 3.6:
        faults.append("rise %.2f A" % rise)
    if not 30.0 <= twist <= 40.0:
        faults.append("twist %.1f deg" % twist)
    if left:
        faults.append("%d conformers with a left-handed step" % left)
    south = sum(90.0 <= g[0] <= 200.0 for g in phases)
    north = sum(g[0] >= 270.0 or g[0] <= 54.0 for g in phases)
    out.write("sugar puckers of the central base pairs: %d of %d south (P 90-200 deg), %d north "
              "(P 270-54 deg); amplitude %.1f-%.1f deg\n"
              % (south, len(phases), north, min(g[1] for g in phases), max(g[1] for g in phases)))
    if 2 * south <= len(phases):
        faults.append("%d of %d central sugar puckers south" % (south, len(phases)))
    lo = [min(g[k] for g in rings) for k in (2, 3, 4)]
    hi = [max(g[k] for g in rings) for k in (2, 3, 4)]
    out.write("sugar rings: C4'-O4' %.3f-%.3f A, C4'-O4'-C1' %.1f-%.1f, C3'-C4'-O4' %.1f-%.1f deg\n"
              % (lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]))
    if lo[0] < 1.40 or hi[0] > 1.49 or min(lo[1:]) < 100.0 or max(hi[1:]) > 114.0:
        faults.append("open sugar rings")
    restraints = {k: v for k, v in nef_upper_limits(nef).items()
                  if all(p[0] <= 32 and p[2] <= 32 for p in v[1])}
    beyond = library_floors(st, nef, lib, chi_range, out) if lib else {}
    counts, largest = {}, {}
    for model, v in zip(st, violations(restraints, st, all_chains=True)):
        for key, x in v.items():
            if key in beyond:
                x -= beyond[key](model)
            largest[key] = max(largest.get(key, 0.0), x)
            if x > cutoff:
                counts[key] = counts.get(key, 0) + 1
    worst = max(counts.values(), default=0)
    out.write("DNA upper limits: %d; violated by more than %.2f A in some conformer: %d; "
              "at most in %d of %d conformers\n" % (len(restraints), cutoff, len(counts), worst, len(st)))
    for key in sorted(counts, key=lambda k: -counts[k])[:5]:
        out.write("  %s: %s, in %d conformers, largest %.2f A\n"
                  % (key[1], " / ".join("%d %s - %d %s" % p for p in restraints[key][1][:2]),
                     counts[key], largest[key]))
    if worst > max_conformers:
        faults.append("a DNA upper limit violated by more than %.2f A in %d conformers" % (cutoff, worst))
    return faults


def library_floors(st, nef, lib, chi_range, out):
    """{restraint key: f(model)}, the amount by which the library's geometry
    keeps the limit violated at least in the pucker family of its
    nucleotide in the model, for the nucleotides whose own limits ask for a
    pucker that the library cannot close; each named on out."""
    chains = {c.name: [r for r in c] for c in st[0] if c.name in ("A", "B")}
    residues = {(c, r.seqid.num): r.name for c, rs in chains.items() for r in rs}
    found = reachable(lib, nef_upper_limits(nef, chains=True), residues, chi_range)
    floors = {}
    for (chain, num), (name, asked, phases, table, strain) in found.items():
        numbers = [r.seqid.num for r in chains[chain] if r.name.rstrip("+-") in ("DA", "DC", "DG", "DT")]
        end = " (3'-terminal)" if num == numbers[-1] else " (5'-terminal)" if num == numbers[0] else ""
        raised = []
        for key, (limit, fs, fn) in table.items():
            if max(fs or 0.0, fn or 0.0) <= limit:
                continue
            pairs = nef_upper_limits(nef)[key][1]
            raised.append("%s %s-%s %.2f A (south %s, north %s)" % (
                key[1], pairs[0][1], pairs[0][3], limit, "-" if fs is None else "%.2f" % fs,
                "-" if fn is None else "%.2f" % fn))

            def excess(model, chain=chain, num=num, limit=limit, fs=fs, fn=fn):
                res = next(r for r in model[chain] if r.seqid.num == num)
                floor = fs if 90.0 <= sugar(res)[0] < 270.0 else fn
                return max((floor or limit) - limit, 0.0)
            floors[key] = excess
        out.write("%s %s %d%s: its own upper limits ask for a sugar pucker of P %s, where the library's "
                  "fixed ring angles close the ring only with %s, outside the bounds of naring (closable: "
                  "P %s); judged against the shortest distances that the closable rings of each "
                  "conformer's pucker (south or north) reach: %s\n"
                  % (name, chain, num, end, phase_ranges(asked), " and ".join(strain), phase_ranges(phases),
                     "; ".join(raised)))
    return floors


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bundle")
    ap.add_argument("nef")
    ap.add_argument("--max-conformers", type=int, default=3)
    ap.add_argument("--cutoff", type=float, default=0.5)
    ap.add_argument("--max-pair", type=float, default=3.1)
    args = ap.parse_args()
    faults = check(args.bundle, args.nef, args.max_conformers, args.cutoff, args.max_pair)
    for f in faults:
        print("na_duplex: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
