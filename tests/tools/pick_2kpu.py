#!/usr/bin/python3
"""Noise level and global-threshold picking of quarn on the synthetic 2kpu
spectra (optional data), against their truth tables:

- hsqc.ucsf: the global noise level lies between the 45 % and 55 %
  quantiles of |value| over every 11th point (axis 1 fastest); picking with
  sigcut=1e5 finds at least 95 % of the isolated peaks with at most 0.25
  false peaks per true peak;
- hsqc_clean.ucsf: median position error over the isolated peaks at most
  0.1 grid step; every peak with sep >= 2 within 0.15 step (plus the
  rounding of the written list, 0.0005 ppm);
- noesy_hsqc.ucsf (sigcut=2e4): no picked peak within 0.2 ppm of H1 = H2,
  diagonal peaks found with include_diagonal; at least 75 % of the isolated
  true peaks with S/N >= 20 off the diagonal found, at most 0.5 false peaks
  per true peak.

A true peak is found when a picked peak lies within one grid step of it in
every dimension. Usage: pick_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the
spectra are missing)."""
import csv
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
import ucsf_tools  # noqa: E402
from quarn_tools import optional_data  # noqa: E402


def picked(path, nd):
    rows = []
    for line in open(path):
        if line.startswith("#") or not line.strip():
            continue
        rows.append([float(x) for x in line.split()[1:1 + nd]])
    return np.array(rows).reshape(-1, nd)


def steps(h):
    return np.array([a["sw"] / a["mhz"] / a["points"] for a in h["axes"]])


def match(p, truth, st):
    """Per true peak: found flag and error in steps (largest over the axes)."""
    found, err = [], []
    for q in truth:
        d = np.max(np.abs(p - q) / st, axis=1) if len(p) else np.array([np.inf])
        found.append(d.min() <= 1.0)
        err.append(d.min())
    false = sum(1 for q in p if not np.any(np.all(np.abs(truth - q) / st <= 1.0, axis=1)))
    return np.array(found), np.array(err), false


def main(argv):
    args = quarn_tools.script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    nef = os.path.join(data, "real/2kpu/2kpu.nef")
    files = {}
    for rel in ("hsqc.ucsf", "hsqc_clean.ucsf", "noesy_hsqc.ucsf", "hsqc_peaks.csv", "noesy_hsqc_peaks.csv"):
        files[rel] = optional_data("synthetic/2kpu/" + rel)
        if files[rel] is None:
            return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lines = ["read nef %s" % nef,
                 'read spectrum %s type=ucsf format="N15HSQC N H"' % files["hsqc.ucsf"],
                 "spectrum noise", "noiseval = global_noise", 'print "noise $noiseval(E20.12)"',
                 "spectrum pick global contourdim=N,H sigcut=1e5", "write peaks hsqc.peaks",
                 'read spectrum %s type=ucsf format="N15HSQC N H"' % files["hsqc_clean.ucsf"],
                 "spectrum pick global contourdim=N,H sigcut=1e5", "write peaks clean.peaks",
                 'read spectrum %s type=ucsf format="N15NOESY H1 N2 H2"' % files["noesy_hsqc.ucsf"],
                 "spectrum pick global contourdim=H1,H2 sigcut=2e4", "write peaks noesy.peaks",
                 "spectrum pick global contourdim=H1,H2 sigcut=2e4 include_diagonal", "write peaks diag.peaks"]
        run = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        if run.returncode != 0 or "ERROR" in run.stdout:
            print(run.stdout, run.stderr)
            return 1
        level = [float(l.split()[1]) for l in run.stdout.splitlines() if l.split()[:1] == ["noise"]][0]
        h, values = ucsf_tools.read_ucsf(files["hsqc.ucsf"])
        flat = np.abs(values.ravel(order="F").astype(np.float64))
        sample = flat[::11][:flat.size // 11]
        lo, hi = np.quantile(sample, 0.45), np.quantile(sample, 0.55)
        print("hsqc noise %.1f, quantiles 45-55 %% %.1f..%.1f" % (level, lo, hi))
        if not lo <= level <= hi:
            failures.append("noise level outside the quantiles")

        rows = list(csv.DictReader(open(files["hsqc_peaks.csv"])))
        truth = np.array([[float(r["ppm1"]), float(r["ppm2"])] for r in rows])
        iso = np.array([r["isolated"] == "1" for r in rows])
        sep = np.array([float(r["sep"]) for r in rows])
        st = steps(h)
        found, _, false = match(picked(os.path.join(work, "hsqc.peaks"), 2), truth, st)
        frac, fpt = found[iso].mean(), false / len(truth)
        print("hsqc: %.3f of the isolated peaks found, %.3f false peaks per true peak" % (frac, fpt))
        if frac < 0.95 or fpt > 0.25:
            failures.append("hsqc picking")
        _, err, _ = match(picked(os.path.join(work, "clean.peaks"), 2), truth, st)
        allowance = 0.0005 / st
        worst = err[sep >= 2].max() - allowance.max()
        print("hsqc_clean: median error %.3f step (isolated), largest %.3f step (sep >= 2, written list)" %
              (np.median(err[iso]), err[sep >= 2].max()))
        if np.median(err[iso]) > 0.1 or worst > 0.15:
            failures.append("hsqc_clean positions")

        hn, _ = ucsf_tools.read_header(files["noesy_hsqc.ucsf"])
        rows = list(csv.DictReader(open(files["noesy_hsqc_peaks.csv"])))
        truth = np.array([[float(r["ppm%d" % k]) for k in (1, 2, 3)] for r in rows])
        iso = np.array([r["isolated"] == "1" for r in rows])
        snr = np.array([float(r["snr"]) for r in rows])
        off = np.abs(truth[:, 0] - truth[:, 2]) > 0.2
        st = steps(hn)
        p = picked(os.path.join(work, "noesy.peaks"), 3)
        found, _, false = match(p, truth, st)
        sel = iso & (snr >= 20) & off
        near = int(np.sum(np.abs(p[:, 0] - p[:, 2]) < 0.2))
        frac, fpt = found[sel].mean(), false / len(truth)
        pd = picked(os.path.join(work, "diag.peaks"), 3)
        dfound, _, _ = match(pd, truth, st)
        diag_true = ~off & (snr >= 20)
        print("noesy_hsqc: %.3f found, %.3f false per true peak, %d picked near the diagonal, "
              "%.3f of the diagonal peaks with include_diagonal" % (frac, fpt, near, dfound[diag_true].mean()))
        if frac < 0.75 or fpt > 0.5 or near > 0 or dfound[diag_true].mean() < 0.5:
            failures.append("noesy_hsqc picking")
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
