#!/usr/bin/env python3
"""Comparison of two peak lists on the real data set 2l9r.

Usage: peaks_compare_2l9r.py QUARN LIBDIR DATADIR

The NOESY lists of 2l9r.nef are turned into XEASY lists by
nef_noesy_to_xeasy.py and checked against values computed here:

  - peaks match of the 950-peak 15N list against a copy moved by +0.05 ppm
    in H1 and -0.3 ppm in N2: the score equals the Gaussian-overlap sum
    (numpy: sum over both lists of prod exp(-z^2), z = difference /
    tolerance, 0.03 ppm for 1H and 0.4 ppm for 15N);
  - peaks offset dimensions=H1+H2+N2,H1+H2+N2 on the same pair: offsets
    within a quarter tolerance of -0.05, 0 and +0.3, and a following
    peaks match gives realmatch = maxmatch;
  - peaks compare of the 3098-peak 13C list against a copy without every
    tenth peak: find score 100.0% (2789 out of 2789), artifact score 10.0%
    (309 out of 3098);
  - peaks link of the 15N list against a copy with Gaussian noise (sigma a
    quarter of the link tolerances 0.02, 0.02, 0.4 ppm, fixed seed): the sum
    of scaled distances is not larger than that of the true pairing.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import numpy as np

from quarn_tools import nef_to_xeasy, run_quarn, real_data_args


def f32(v):
    return float(np.float32(v))


def read_list(path):
    """Header lines and the data rows (number, three positions, rest of the line)."""
    head, rows = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if line.startswith("#") or len(w) < 4:
                head.append(line)
            else:
                rows.append((int(w[0]), [float(v) for v in w[1:4]], " ".join(w[4:])))
    return head, rows


def write_list(path, head, rows):
    with open(path, "w") as f:
        f.writelines(head)
        for n, p, rest in rows:
            f.write("%6d %9.4f %9.4f %9.4f %s\n" % (n, p[0], p[1], p[2], rest))


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []

    def check(what, ok, detail):
        if not ok:
            failures.append("%s: %s" % (what, detail))

    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work)
        head = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef]

        # Match and offset on the 15N list and a moved copy.
        nhead, nrows = read_list(os.path.join(work, "nnoe_final.peaks"))
        shift = np.array([0.05, 0.0, -0.3])
        moved = [(n, list(np.array(p) + shift), rest) for n, p, rest in nrows]
        write_list(os.path.join(work, "moved.peaks"), nhead, moved)
        a = np.array([p for _, p, _ in nrows])
        b = np.array([p for _, p, _ in read_list(os.path.join(work, "moved.peaks"))[1]])
        tol = np.array([f32(0.03), f32(0.03), f32(0.4)])
        z2 = (((a[:, None, :] - b[None, :, :]) / tol) ** 2).sum(axis=2)
        want = float(np.exp(-z2).sum())
        lines = head + ["read peaks nnoe_final.peaks info=none",
                        "read peaks moved.peaks append info=none",
                        "peaks match dimensions=H1+H2+N2,H1+H2+N2 peaks=nnoe_final,moved",
                        'print "realmatch=${result(\'realmatch\')}"',
                        "peaks offset dimensions=H1+H2+N2,H1+H2+N2 info=none",
                        'print "maxmatch=${result(\'maxmatch\')} offsets=${result(\'offsets\')}"',
                        "peaks match dimensions=H1+H2+N2,H1+H2+N2 info=none",
                        'print "realmatch=${result(\'realmatch\')}"']
        run = run_quarn(quarn, lib, work, lines)
        out = run.stdout + run.stderr
        got = [float(v) for v in re.findall(r"realmatch=(\S+)", out)]
        m = re.search(r"maxmatch=(\S+) offsets=(.*)$", out, re.M)
        check("peaks match score", len(got) == 2 and abs(got[0] - want) <= 1e-5 * want,
              "quarn %s, numpy %.6g" % (got[:1], want))
        if m is None:
            failures.append("peaks offset: no result in\n" + out)
        else:
            maxmatch = float(m.group(1))
            offsets = [float(v) for v in m.group(2).split(",")]
            check("peaks offset", all(abs(o + s) <= t / 4 for o, s, t in zip(offsets, shift, tol)),
                  "offsets %s for shifts %s" % (offsets, list(shift)))
            check("match after offset", len(got) == 2 and abs(got[1] - maxmatch) <= 1e-5 * maxmatch,
                  "realmatch %s, maxmatch %s" % (got[1:], maxmatch))

        # Compare: the 13C list against a copy without every tenth peak.
        chead, crows = read_list(os.path.join(work, "cnoe_final.peaks"))
        kept = [r for i, r in enumerate(crows, 1) if i % 10 != 0]
        write_list(os.path.join(work, "kept.peaks"), chead, kept)
        lines = head + ["read peaks cnoe_final.peaks info=none",
                        "read peaks kept.peaks append info=none", "peaks compare"]
        run = run_quarn(quarn, lib, work, lines)
        out = run.stdout + run.stderr
        n1, n2 = len(crows), len(kept)
        find = "Find score    : 100.0%% (%d out of %d " % (n2, n2)
        art = "Artifact score: %.1f%% (%d out of %d " % (100.0 * (1 - n2 / n1), n1 - n2, n1)
        check("peaks compare find score", find in out, "%r not in\n%s" % (find, out))
        check("peaks compare artifact score", art in out, "%r not in\n%s" % (art, out))

        # Link: the 15N list against a noisy copy.
        ltol = np.array([f32(0.02), f32(0.02), f32(0.4)])
        rng = np.random.default_rng(20261218)
        noisy = [(n, list(np.array(p) + rng.normal(0.0, 1.0, 3) * ltol / 4),
                  rest) for n, p, rest in nrows]
        write_list(os.path.join(work, "noisy.peaks"), nhead, noisy)
        c = np.array([p for _, p, _ in read_list(os.path.join(work, "noisy.peaks"))[1]])
        true_sum = float(np.sqrt((((a - c) / ltol) ** 2).sum(axis=1)).sum())
        lines = head + ["read peaks nnoe_final.peaks info=none",
                        "read peaks noisy.peaks append info=none", "peaks link"]
        run = run_quarn(quarn, lib, work, lines)
        out = run.stdout + run.stderr
        m = re.search(r"Sum of scaled peak distances: (\S+)", out)
        check("peaks link", m is not None and float(m.group(1)) <= true_sum + 0.005,
              "quarn %s, true pairing %.2f" % (m.group(1) if m else None, true_sum))

    for f in failures:
        print(f)
    print("2l9r peak-list comparison checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
