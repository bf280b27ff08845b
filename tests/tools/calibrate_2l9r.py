#!/usr/bin/env python3
"""Peak calibration on the NOESY lists of the real data set 2l9r.

Usage: calibrate_2l9r.py QUARN LIBDIR DATADIR

The three NOESY lists of 2l9r.nef are turned into XEASY lists by
nef_noesy_to_xeasy.py (volumes and positions of the NEF file, with the
reference assignments of peaks_2l9r.py), read with
the NEF file's sequence and shift list, then "peaks simplecal dref=3.8"
and "peaks calibrate" are run. Checked against numpy on the lists:

  - the constant of each list: 3.8^6 times the lower middle of the sorted
    volumes of its peaks off the diagonal (|H1 - H2| > 0.02 ppm), as
    printed (3 significant digits);
  - the upper limit of every peak: (C/vol)^(1/6) within 2.4 .. 5.5 (5.5
    for a volume of 0), within 0.01 A;
  - the bound of every restraint made from a peak with one assignment:
    the same value, within 0.01 A, and one restraint per assigned peak.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import numpy as np

from quarn_tools import nef_to_xeasy, run_quarn, real_data_args

LISTS = ["anoe_final.peaks", "cnoe_final.peaks", "nnoe_final.peaks"]


def read_xeasy(path):
    """Peaks of an XEASY list: (number, H1, H2, volume, assignments)."""
    peaks = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            if line[:6].strip():
                assigned = 1 if any(v != "0" for v in w[10:13]) else 0
                peaks.append([int(w[0]), float(w[1]), float(w[2]), float(w[6]), assigned])
            else:
                peaks[-1][4] += 1
    return peaks


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    upl1 = float(np.float32(2.4))
    tol = float(np.float32(0.02))
    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work, "--assign", "--tolerance", "0.04,0.8")
        lines = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef]
        lines += ["read peaks %s %s info=none" % (name, "append" if k else "")
                  for k, name in enumerate(LISTS)]
        lines += ["peaks simplecal dref=3.8", "peaks count info=full", "peaks calibrate",
                  "write upl calibrated.upl info=none"]
        out = run_quarn(quarn, lib, work, lines).stdout
        constants = {int(m.group(1)): m.group(2) for m in
                     re.finditer(r"Calibration constant for peak list (\d+): (\S+)", out)}
        # Upper limits of the listing, in store order (first entries only).
        listed = [float(m.group(1)) for m in
                  re.finditer(r"^ +\d+ +-?\d+\.\d{3} .*?(\d+\.\d\d)$", out, re.M)]
        bounds = {}
        with open(os.path.join(work, "calibrated.upl")) as f:
            for line in f:
                m = re.search(r"(\d+\.\d+)\s+#peak (\d+) #plist (\d+)", line)
                if m:
                    bounds.setdefault((int(m.group(3)), int(m.group(2))), float(m.group(1)))
        want_upl = []
        for k, name in enumerate(LISTS, 1):
            peaks = read_xeasy(os.path.join(work, name))
            vols = sorted(p[3] for p in peaks if abs(p[1] - p[2]) > tol)
            n = len(vols)
            c = 3.8 ** 6 * vols[n // 2 + n % 2 - 1]
            if constants.get(k) != "%.2E" % c:
                failures.append("list %d constant: quarn %s, numpy %.2E" % (k, constants.get(k), c))
            for num, _, _, vol, assigned in peaks:
                d = 5.5 if vol <= 0 else min(5.5, max(upl1, (c / vol) ** (1.0 / 6.0)))
                want_upl.append(d)
                if assigned == 1 and vol >= 0:
                    got = bounds.get((k, num))
                    if got is None or abs(got - d) > 0.01:
                        failures.append("list %d peak %d bound: quarn %s, numpy %.3f" % (k, num, got, d))
            made = sum(1 for p in peaks if p[4] >= 1 and p[3] >= 0)
            got = sum(1 for key in bounds if key[0] == k)
            if got != made:
                failures.append("list %d restraints: quarn %d, peaks %d" % (k, got, made))
        if len(listed) != len(want_upl):
            failures.append("upper limits listed: %d, peaks %d" % (len(listed), len(want_upl)))
        else:
            bad = [i for i, (g, w) in enumerate(zip(listed, want_upl)) if abs(g - w) > 0.01]
            if bad:
                failures.append("%d upper limits differ, first at peak %d: %s / %s" % (
                    len(bad), bad[0] + 1, listed[bad[0]], want_upl[bad[0]]))
    if not bounds:
        failures.append("no restraint made")
    for f in failures[:20]:
        print(f)
    print("2l9r calibration checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
