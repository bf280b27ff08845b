#!/usr/bin/env python3
"""The upper-limit rows of a structures violate transcript against the
distances of a bundle measured by gemmi.

Usage: violation_listing_check.py BUNDLE.pdb ONE.upl --transcript FILE

The upl file holds one restraint between two single atoms. For every
"Upper" row of the transcript: the mean is sum(max(d - b, 0)) / models and
the maximum max(d - b) to 0.01 A; the marks stand exactly at the models
whose violation exceeds the cut-off that the count implies ("*" where it is
largest, "+" elsewhere), and their number is the count. For every
structure row of the statistics tables (upper-limit column first) the
largest violation of the structure is max(d - b, 0).
"""
import argparse
import re
import sys

import gemmi


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bundle")
    ap.add_argument("upl")
    ap.add_argument("--transcript", required=True)
    args = ap.parse_args()
    w = next(l.split() for l in open(args.upl) if l.strip() and not l.startswith("#"))
    r1, a1, r2, a2, bound = int(w[0]), w[2], int(w[3]), w[5], float(w[6])
    viol = []
    for model in gemmi.read_structure(args.bundle):
        atoms = {(r.seqid.num, a.name): a.pos for r in model[0] for a in r}
        viol.append(max(atoms[(r1, a1)].dist(atoms[(r2, a2)]) - bound, 0.0))
    ns = len(viol)
    errors, rows, structure_rows = [], 0, 0
    header = False
    for line in open(args.transcript):
        if "str   target" in line:
            header = "upper limits" in line
            continue
        m = re.match(r"^\s+Upper .{31}\s*[\d.]+\s+(\d+)\s+([\d.]+)\s+([\d.]+)  (.{%d})" % ns,
                     line.rstrip("\n").ljust(70 + ns))
        if m:
            rows += 1
            count, mean, vmax, marks = int(m.group(1)), float(m.group(2)), float(m.group(3)), m.group(4)
            if abs(mean - sum(viol) / ns) > 0.0051 or abs(vmax - max(viol)) > 0.0051:
                errors.append("row %r: mean/max, expected %.3f %.3f" % (line, sum(viol) / ns, max(viol)))
            marked = [i for i, c in enumerate(marks) if c != " "]
            want = sorted(range(ns), key=lambda i: -viol[i])[:count]
            if len(marked) != count or sorted(marked) != sorted(want):
                errors.append("row %r: marks, violations %s" % (line, viol))
            for i in marked:
                star = abs(viol[i] - max(viol)) < 1e-9
                if (marks[i] == "*") != star:
                    errors.append("row %r: mark of structure %d" % (line, i + 1))
            continue
        m = re.match(r"^\s+(\d+)\s+\S+\s+(\d+)\s+([\d.]+)\s+([\d.]+)", line)
        if header and m and len(line.split()) >= 5:
            structure_rows += 1
            s = int(m.group(1))
            if s <= ns and abs(float(m.group(4)) - viol[s - 1]) > 0.0051:
                errors.append("structure row %r, expected largest %.3f" % (line, viol[s - 1]))
    print("bundle of %d models; %d Upper rows, %d structure rows checked" % (ns, rows, structure_rows))
    if rows == 0 or structure_rows == 0:
        errors.append("nothing to check in the transcript")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
