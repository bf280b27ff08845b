#!/usr/bin/env python3
"""The peaks command on the NOESY lists of the real data set 2l9r.

Usage: peaks_2l9r.py QUARN LIBDIR DATADIR

The three NOESY lists of 2l9r.nef are turned into XEASY lists by
nef_noesy_to_xeasy.py (with reference assignments: proton tolerance
0.04 ppm, heavy-atom tolerance 0.8 ppm), read with the NEF file's
sequence and shift list, and checked against values computed here from
the NEF file alone:

  - peaks count: the number of peaks of each list;
  - peaks multiple on the 13C list: the peaks minus the distinct positions
    of the NEF list, and with the list read twice the peaks plus that;
  - peaks sort key=shifts over all lists: the order of a sort by (list,
    1000 * ppm to the nearest integer per column, peak number);
  - peaks fit and peaks deviations per list: count, median, average,
    maximum, RMSD, number beyond tolerance and smallest tolerance of
    ppm - shift per dimension (numpy), and the number of deviations beyond
    the global tolerances.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import numpy as np

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from nef_noesy_to_xeasy import frames, loop_rows  # noqa: E402
from quarn_tools import nef_to_xeasy, run_quarn, real_data_args  # noqa: E402

LISTS = ["anoe_final.peaks", "cnoe_final.peaks", "nnoe_final.peaks"]
TOLPPM = [float(np.float32(v)) for v in (0.02, 0.02, 0.4)]


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: quarn %s, expected %s" % (what, got, want))

    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work, "--assign", "--tolerance", "0.04,0.8",
                     "--pairs", os.path.join(work, "pairs.txt"))
        head = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef]

        # Counts, multiple peaks.
        lines = list(head)
        for name in LISTS:
            lines += ["read peaks %s info=none" % name, "peaks count"]
        lines += ["read peaks cnoe_final.peaks info=none", "peaks multiple",
                  "read peaks cnoe_final.peaks info=none",
                  "read peaks cnoe_final.peaks append info=none", "peaks multiple"]
        out = run_quarn(quarn, lib, work, lines).stdout
        counts = [int(m) for m in re.findall(r"(\d+) of \d+ peaks?, ", out)]
        deleted = [int(m) for m in re.findall(r"(\d+) peaks? deleted\.", out)]
        spectra = {name: items for name, items, _ in frames(nef)}
        npeaks, duplicates = [], 0
        for name, items, loops in frames(nef):
            if not name.endswith("noe_final"):
                continue
            ids = {}
            for r in loop_rows(loops, "index"):
                if "peak_id" in r:
                    ids.setdefault(r["peak_id"], tuple(r["position_%d" % d] for d in (1, 2, 3)))
            npeaks.append(len(ids))
            if name.startswith("nef_nmr_spectrum_cnoe"):
                positions = [tuple(float(v) for v in p) for p in ids.values()]
                duplicates = len(positions) - len(set(positions))
        del spectra
        check("peaks count", counts, npeaks)
        check("peaks multiple", deleted, [duplicates, npeaks[1] + duplicates])

        # Sorting by shifts.
        table = []
        for k, name in enumerate(LISTS, 1):
            with open(os.path.join(work, name)) as f:
                for line in f:
                    w = line.split()
                    if line.startswith("#") or len(w) < 4 or "." in w[0]:
                        continue
                    key = [k] + [int(np.floor(float(v) * 1000.0 + 0.5)) for v in w[1:4]]
                    table.append((key + [int(w[0])], int(w[0])))
        want = [n for _, n in sorted(table)]
        lines = list(head)
        lines += ["read peaks %s %s info=none" % (name, "append" if k else "")
                  for k, name in enumerate(LISTS)]
        lines += ["peaks sort key=shifts", "peaks count info=full"]
        out = run_quarn(quarn, lib, work, lines).stdout
        got = [int(m) for m in re.findall(r"^ +(\d+) +-?\d+\.\d{3} ", out, re.M)]
        check("peaks sort key=shifts", got == want, True)

        # Fit and deviations against the shift list.
        rows = {}
        with open(os.path.join(work, "pairs.txt")) as f:
            for line in f:
                w = line.split()
                rows.setdefault(w[0], []).append([float(v) for v in w[2:]])
        for name in LISTS:
            a = np.array(rows[name])
            lines = head + ["read peaks %s info=none" % name, "peaks fit", "peaks deviations"]
            out = run_quarn(quarn, lib, work, lines).stdout
            fit = {int(m.group(1)): m.group(0).split() for m in
                   re.finditer(r"^ +(\d) +\d+ +-?\d+\.\d+ .*$", out, re.M)}
            beyond = 0
            for d in range(3):
                x = a[:, d] - a[:, 3 + 2 * d]
                u = a[:, 4 + 2 * d]
                ok = ~np.isnan(x)
                x, u = x[ok], u[ok]
                t = np.maximum(TOLPPM[d], u)
                want = [str(d + 1), str(len(x)), "%.3f" % np.median(x), "%.3f" % x.mean(),
                        "%.3f" % np.abs(x).max(), "%.3f" % np.sqrt((x * x).mean()),
                        str(int((np.abs(x) > t).sum())), "%.3f" % t.min()]
                got = fit.get(d + 1)
                if got is None or any(
                        g != w and not (k in (2, 3, 4, 5, 7) and abs(float(g) - float(w)) <= 0.0011)
                        for k, (g, w) in enumerate(zip(got, want))):
                    failures.append("%s fit dimension %d: quarn %s, numpy %s" % (name, d + 1, got, want))
                beyond += int((np.abs(x) > TOLPPM[d]).sum())
            m = re.search(r"(\d+) deviations larger than tolerance", out)
            check(name + " deviations", int(m.group(1)) if m else None, beyond)

    for f in failures:
        print(f)
    print("2l9r peaks checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
