#!/usr/bin/env python3
"""structures overlay on the deposited 2kpu bundle (N, CA and C selected).

Usage: overlay_2kpu.py QUARN LIBDIR DATADIR

- every printed domain's RMSD equals the one-pass mean RMSD (numpy,
  bundle_compare.one_pass_mean_rmsd) over N, CA and C of its residues;
- the results "optimal range" and "optimal range domain 1" are the printed
  ranges without blanks;
- after structures select 11..20 the lines equal those of the same command
  on a file holding only models 11 to 20;
- four identical structures give the error "No core atoms could be
  determined." and the program goes on.
"""
import os
import re
import sys
import tempfile

import gemmi

import bundle_compare
from quarn_tools import run_quarn, script_args

LINE = re.compile(r"Optimal range (.*): RMSD ([\d.]+) A, (\d+) gaps?, (\d+) residues?\.")


def residues(text):
    out = []
    for part in text.split(","):
        a, _, b = part.strip().partition("..")
        lo = int(re.sub(r"^\D+", "", a))
        hi = int(re.sub(r"^\D+", "", b or a))
        out += list(range(lo, hi + 1))
    return out


def overlay_lines(out):
    return [l.strip() for l in out.splitlines() if "Optimal range" in l]


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    nef = os.path.join(data, "real/2kpu/2kpu.nef")
    pdb = os.path.join(data, "real/2kpu/2kpu.pdb")
    errors = []
    ref = bundle_compare.models(pdb)
    with tempfile.TemporaryDirectory() as work:
        st = gemmi.read_structure(pdb)
        for k in range(len(st) - 1, -1, -1):
            if k < 10:
                del st[k]
        st.setup_entities()
        part = os.path.join(work, "part.pdb")
        st.write_pdb(part)
        head = ["read nef %s" % nef, "read pdb %s unknown=skip" % pdb, 'atoms select "N + CA + C"']
        p = run_quarn(quarn, lib, work, head + [
            "structures overlay",
            "print ${result('optimal range')}|${result('optimal range domain 1')}",
            "structures select 11..20", "structures overlay",
            "structures select 1", "structures copy from=1 to=2", "structures copy from=1 to=3",
            "structures copy from=1 to=4", "structures select 1..4", "structures overlay",
            'print "still running"'], macro=False)
        q = run_quarn(quarn, lib, work, ["read nef %s" % nef, "read pdb %s unknown=skip" % part,
                                         'atoms select "N + CA + C"', "structures overlay"])
    lines = overlay_lines(p.stdout)
    part_lines = overlay_lines(q.stdout)
    first = [l for l in lines[:len(lines) - len(part_lines)]]
    if not first or not part_lines:
        print(p.stdout[-3000:], q.stdout[-2000:])
        return 1
    for line in first:
        m = LINE.search(line)
        res = [r for r in residues(m.group(1)) if all(r in model for model in ref)]
        sets = [bundle_compare.coords(model, res) for model in ref]
        want = bundle_compare.one_pass_mean_rmsd(sets)
        if abs(float(m.group(2)) - want) > 0.0051:
            errors.append("%s: expected RMSD %.3f" % (line, want))
        if int(m.group(4)) != len(residues(m.group(1))):
            errors.append("%s: residue count" % line)
    printed = [l.strip() for l in p.stdout.splitlines() if "|" in l and ".." in l]
    ranges = [LINE.search(l).group(1).replace(" ", "") for l in first]
    counts = [int(LINE.search(l).group(4)) for l in first]
    largest = ranges[counts.index(max(counts))]
    if not printed or printed[0].split("|") != [largest, ranges[0]]:
        errors.append("results %s, printed %s" % (printed, ranges))
    if lines[len(first):] != part_lines:
        errors.append("models 11..20 selected: %s; on their own: %s" % (lines[len(first):], part_lines))
    if "No core atoms could be determined." not in p.stdout or "still running" not in p.stdout:
        errors.append("identical structures: no error, or the program stopped")
    for line in first:
        print(line)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
