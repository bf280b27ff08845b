#!/usr/bin/env python3
"""Consolidation of restraints calibrated from the NOESY lists of 2l9r.

Usage: consolidate_2l9r.py QUARN LIBDIR DATADIR

The three NOESY lists of 2l9r.nef are turned into XEASY lists by
nef_noesy_to_xeasy.py (with the reference assignments, as in
calibrate_2l9r.py), read with the NEF file's sequence and shift list,
calibrated ("peaks simplecal dref=3.8", "peaks calibrate") and written
with "write upl". That file is read back five times ("read upl ...
append") and "distances consolidate" is run: one restraint per source
peak remains, so the file written then must hold the same restraints
(pairs and bounds, compared as sets) as one copy.

Exit status 0 when both agree, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

from quarn_tools import nef_to_xeasy, run_quarn, real_data_args, upl_restraints

LISTS = ["anoe_final.peaks", "cnoe_final.peaks", "nnoe_final.peaks"]
COPIES = 5


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work, "--assign", "--tolerance", "0.04,0.8")
        lines = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef]
        lines += ["read peaks %s %s info=none" % (name, "append" if k else "")
                  for k, name in enumerate(LISTS)]
        lines += ["peaks simplecal dref=3.8", "peaks calibrate",
                  "write upl calibrated.upl info=none"]
        lines += ["read upl calibrated.upl %s info=none" % ("append" if k else "")
                  for k in range(COPIES)]
        lines += ["distances count", "distances consolidate",
                  "write upl consolidated.upl info=none"]
        proc = run_quarn(quarn, lib, work, lines)
        one = os.path.join(work, "calibrated.upl")
        out = os.path.join(work, "consolidated.upl")
        if not os.path.exists(one) or not os.path.exists(out):
            print(proc.stdout[-3000:])
            print(proc.stderr[-3000:])
            failures.append("no restraint file written")
        else:
            want, _ = upl_restraints(one)
            got, _ = upl_restraints(out)
            if not want:
                failures.append("no restraint calibrated")
            m = re.search(r"(\d+) of \d+ distance restraints", proc.stdout)
            if not m or int(m.group(1)) != COPIES * len(want):
                failures.append("restraints read back: %s, want %d" % (
                    m and m.group(1), COPIES * len(want)))
            if len(got) != len(want):
                failures.append("restraints: consolidated %d, one copy %d" % (len(got), len(want)))
            missing = set(want) - set(got)
            extra = set(got) - set(want)
            for r in sorted(missing, key=str)[:5]:
                failures.append("lost: %s %.2f" % (sorted(map(sorted, r[0])), r[1]))
            for r in sorted(extra, key=str)[:5]:
                failures.append("new: %s %.2f" % (sorted(map(sorted, r[0])), r[1]))
            if failures:
                print(proc.stdout[-3000:])
    for f in failures[:20]:
        print(f)
    print("2l9r consolidation checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
