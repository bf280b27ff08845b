#!/usr/bin/env python3
"""The "Optimal range" lines of a structures overlay transcript against the
bundle it ran on (N, CA and C selected).

Usage: overlay_gap_check.py BUNDLE.pdb TRANSCRIPT

Every line's RMSD must equal the one-pass mean RMSD (numpy,
bundle_compare.one_pass_mean_rmsd) over N, CA and C of its residues, and
its gap and residue counts must match its ranges.
"""
import sys

import bundle_compare
from overlay_2kpu import LINE, residues


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bundle = bundle_compare.models(sys.argv[1])
    with open(sys.argv[2]) as f:
        found = [m for m in map(LINE.search, f) if m]
    if not found:
        print("no optimal range in the transcript")
        return 1
    errors = []
    for m in found:
        res = residues(m.group(1))
        want = bundle_compare.one_pass_mean_rmsd([bundle_compare.coords(x, res) for x in bundle])
        print("%s: recomputed RMSD %.3f" % (m.group(0), want))
        if abs(float(m.group(2)) - want) > 0.0051:
            errors.append("%s: expected RMSD %.3f" % (m.group(0), want))
        if int(m.group(3)) != m.group(1).count(",") or int(m.group(4)) != len(res):
            errors.append("%s: gap or residue count" % m.group(0))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
