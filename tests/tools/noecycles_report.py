#!/usr/bin/env python3
"""The bundles of a run of the protocol macro noecycles against a
reference bundle, one row per cycle.

Usage: noecycles_report.py NEF REFERENCE NAME CYCLES [--log LOG]
           [--skip TEXTS] [--max-accuracy A] [--precision-range LO,HI]
           [--max-violated PCT] [--max-lost N] [--cycle-precision LO]

NAME-k.pdb (k = 1..CYCLES) are the cycles' bundles, REFERENCE the bundle
calculated from the depositors' restraints. Per cycle (bundle_compare.py,
over the backbone N, CA, C of the residues well defined in the reference):
the backbone RMSD between the two mean structures, the precision of the
bundle and its ratio to the reference's, and the share of the distance
restraints of the NEF file (frames whose names hold a text of --skip
left out) violated by more than 0.5 A in the conformer closest to the
bundle's mean and, in brackets, the mean of that share over the bundle's
conformers. With --log the summary line "Cycle k: ..." of noecycles
adds the peaks assigned and the upper limits, and the conformers that
calc left out are counted from its warnings.

Prints a markdown table. Exit status 1 when a cycle's bundle is missing
(the run did not complete), when more conformers were left out than
--max-lost allows, when the precision ratio of some cycle lies below
--cycle-precision (a collapsed bundle: its conformers agree far more
closely than those calculated from the depositors' restraints), or when
the last cycle's figures are outside a limit given (--max-violated holds
for the closest conformer and for the mean over the bundle); 0 otherwise.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bundle_compare import beside, compare, failures  # noqa: E402
from nef_upl_violations import nef_upper_limits  # noqa: E402


def summary_lines(path):
    """({cycle: (peaks assigned, upper limits)}, conformers left out) from
    the log of noecycles."""
    out, lost = {}, 0
    if path and os.path.isfile(path):
        with open(path, errors="replace") as f:
            for line in f:
                m = re.search(r"Cycle (\d+): (\d+) peaks assigned, (\d+) upper limits", line)
                if m:
                    out[int(m.group(1))] = (int(m.group(2)), int(m.group(3)))
                if re.search(r"WARNING: Conformer \d+ \(seed \d+\) left out", line):
                    lost += 1
    return out, lost


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("nef")
    ap.add_argument("reference")
    ap.add_argument("name")
    ap.add_argument("cycles", type=int)
    ap.add_argument("--log")
    ap.add_argument("--skip", default="hBond")
    ap.add_argument("--max-accuracy", type=float)
    ap.add_argument("--precision-range")
    ap.add_argument("--max-violated", type=float)
    ap.add_argument("--max-lost", type=int, help="conformers left out over all cycles")
    ap.add_argument("--cycle-precision", type=float,
                    help="lowest precision ratio (bundle over reference) allowed in any cycle")
    args = ap.parse_args()
    restraints = nef_upper_limits(args.nef, [t for t in args.skip.split(",") if t])
    lines, lost = summary_lines(args.log)
    print("| cycle | peaks assigned | upper limits | RMSD to reference | precision (ratio) "
          "| restraints violated > 0.5 A (mean over the bundle) |")
    print("|---|---|---|---|---|---|")
    last, missing, collapsed = None, [], []
    for k in range(1, args.cycles + 1):
        path = "%s-%d.pdb" % (args.name, k)
        if not os.path.isfile(path):
            missing.append(k)
            continue
        r = compare(path, args.reference, restraints=restraints)
        if r is None:
            print("fewer than three well-defined residues")
            return 1
        peaks, upls = lines.get(k, ("", ""))
        ratio = r["precision"] / max(r["ref_precision"], 1e-9)
        print("| %d | %s | %s | %.2f A | %.2f A (%.2f) | %.2f %% (%d of %d) (%.2f %%) |"
              % (k, peaks, upls, r["accuracy"], r["precision"], ratio, r["share"], r["violated"],
                 r["restraints"], r["mean_share"]))
        if args.cycle_precision is not None and ratio < args.cycle_precision:
            collapsed.append("cycle %d: precision ratio %s below %.2f"
                             % (k, beside(ratio, args.cycle_precision), args.cycle_precision))
        last = r
    if last is not None:
        print("reference: precision %.2f A over %d well-defined residues (%s)"
              % (last["ref_precision"], len(last["good"]), ",".join(map(str, last["good"]))))
    if args.log:
        print("conformers left out: %d" % lost)
    bad = []
    if args.max_lost is not None and lost > args.max_lost:
        bad.append("%d conformers left out (at most %d)" % (lost, args.max_lost))
    if missing:
        bad.append("no bundle of cycle %s" % ",".join(map(str, missing)))
    bad += collapsed
    if last is not None and not missing:
        bad += failures(last, max_accuracy=args.max_accuracy,
                        precision_range=args.precision_range, max_violated=args.max_violated)
        if args.max_violated is not None and last["mean_share"] > args.max_violated:
            bad.append("%s %% of the restraints violated on average above %.2f %%"
                       % (beside(last["mean_share"], args.max_violated), args.max_violated))
    for b in bad:
        print("FAIL:", b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
