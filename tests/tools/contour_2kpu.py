#!/usr/bin/python3
"""Contour picking and the pick filter of quarn on the synthetic 2kpu
spectra (optional data), against their truth tables:

- hsqc.ucsf, default scales, half_pixel_cal: at least 90 % of the isolated
  peaks found, at most 0.2 false peaks per true peak; the contour file has
  three fields or none on every line, and each closed colour-1 line lies
  around a picked peak or a grid point next to it (point in polygon);
- hsqc_clean.ucsf: every peak with sep >= 2 within 0.15 grid step (plus
  the rounding of the written list);
- autoscale on hsqc.ucsf: the two printed median widths within 15 % of
  the true line widths (0.0428 ppm 1H, 0.564 ppm 15N);
- noesy_hsqc.ucsf in the H1-H2 planes: at least 55 % of the isolated true
  peaks with S/N >= 20 more than 0.2 ppm off the diagonal found (57 %
  measured), 60 % with autoscale (64 % measured), at most 0.5 false peaks
  per true peak, no picked peak within 0.2 ppm of it. With the driver
  program named by $QUARN_CONTOUR_MISSES the step that rejects each missed
  peak is counted (contour_misses_driver.cpp lists the steps); no miss may
  be a maximum that the picking steps accept (that would be a fault of the
  position or of the duplicate test). The counts of the 141 peaks, default
  scales: 27 no-maximum, 12 open, 16 roundness, 1 dent, 3 small, 1
  unresolved; autoscale: 27, 12, 8, 1, 3, 0. So the picking steps
  themselves limit the recall: 19 % of these peaks are no local maximum
  at all, 9 % are shoulders whose lines join a stronger neighbour already
  at the first level, and 14 % (9 % with autoscale) have closed lines only
  near the top, a few grid points across, which fail the fixed roundness
  and dent limits;
- noesy2d.ucsf (userglobal= from the noise sigma): resolve_ovlp never
  gives fewer peaks;
- the pick filter with the truth list of hsqc as reference
  (piktol=0.3,0.03): at least 95 % of the isolated peaks found, none
  farther from a reference than the tolerance plus one grid step.

A true peak is found when a picked peak lies within one grid step of it in
every dimension. Usage: contour_2kpu.py QUARN LIBDIR DATADIR (exit 77 when
the spectra are missing)."""
import collections
import csv
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
import ucsf_tools  # noqa: E402
from pick_2kpu import match, picked, steps  # noqa: E402
from quarn_tools import optional_data  # noqa: E402


def contour_lines(path):
    """(bad line count, list of (colour, closed, points)) of a contour file."""
    bad, lines, cur = 0, [], []
    for raw in open(path):
        f = raw.split()
        if not f:
            if cur:
                pts = np.array([c[:2] for c in cur])
                lines.append((cur[0][2], np.allclose(pts[0], pts[-1], atol=1e-6), pts))
            cur = []
            continue
        if len(f) != 3:
            bad += 1
            continue
        cur.append((float(f[0]), float(f[1]), int(f[2])))
    return bad, lines


def inside(pt, poly):
    """Even-odd rule."""
    x, y = pt
    n, c = len(poly), False
    for i in range(n - 1):
        (x1, y1), (x2, y2) = poly[i], poly[i + 1]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            c = not c
    return c


def rejecting_steps(driver, spectrum, h, missed, widths):
    """Counter of the steps of contour picking that reject the missed true
    peaks (rows of ppm per axis) of the 3-D spectrum (header h), in the
    H1-H2 planes with the window of the default scales; widths is the scale
    pair (1, 1) or the two median widths that autoscale printed."""
    wg, wf = float(widths[0]), float(widths[1])
    s1, s2 = (1.0, wg / wf) if wg > wf else (wf / wg, 1.0) if wf > wg else (1.0, 1.0)
    fmt = "N15NOESY H1 N2 H2"
    window = max(int(np.floor(2 * (0.09 if label.startswith("H") else 0.9) / (a["sw"] / a["mhz"] / a["points"]) + 0.5))
                 for a, label in zip(h["axes"], fmt.split()[1:]))
    points = []
    for q in missed:
        idx = [int(np.floor((a["centre"] + a["sw"] / a["mhz"] / 2 - x) / (a["sw"] / a["mhz"] / a["points"]) + 0.5)) + 1
               for a, x in zip(h["axes"], q)]
        points.append(" ".join(map(str, idx)))
    out = subprocess.run([driver, spectrum, fmt, "1", "3", str(window), repr(s1), repr(s2)],
                         input="\n".join(points) + "\n", capture_output=True, text=True, check=True)
    return collections.Counter(out.stdout.split())


def main(argv):
    args = quarn_tools.script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    files = {}
    for rel in ("hsqc.ucsf", "hsqc_clean.ucsf", "noesy_hsqc.ucsf", "noesy2d.ucsf", "hsqc_peaks.csv",
                "noesy_hsqc_peaks.csv"):
        files[rel] = optional_data("synthetic/2kpu/" + rel)
        if files[rel] is None:
            return 77
    failures = []
    rows = list(csv.DictReader(open(files["hsqc_peaks.csv"])))
    truth = np.array([[float(r["ppm1"]), float(r["ppm2"])] for r in rows])
    iso = np.array([r["isolated"] == "1" for r in rows])
    sep = np.array([float(r["sep"]) for r in rows])
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "truth.peaks"), "w") as out:
            out.write("# Number of dimensions 2\n#SPECTRUM N15HSQC H N\n")
            for k, (n, h) in enumerate(truth, 1):
                out.write("%6d %8.3f %8.3f 1 U   0.000E+00  0.000E+00 e 0 0 0\n" % (k, h, n))
        hsqc = 'read spectrum %s type=ucsf format="N15HSQC N H"' % files["hsqc.ucsf"]
        lines = ["read nef %s" % os.path.join(data, "real/2kpu/2kpu.nef"), hsqc, "spectrum noise",
                 "spectrum pick contourdim=N,H half_pixel_cal contourfile=lines.txt", "write peaks hsqc.peaks",
                 "spectrum pick contourdim=N,H half_pixel_cal autoscale",
                 'read spectrum %s type=ucsf format="N15HSQC N H"' % files["hsqc_clean.ucsf"],
                 "spectrum noise", "spectrum pick contourdim=N,H half_pixel_cal", "write peaks clean.peaks",
                 hsqc, "spectrum noise", "read peaks truth.peaks",
                 "spectrum pick filter contourdim=N,H reference=H,N dimensions=H,N piktol=0.3,0.03 half_pixel_cal",
                 "write peaks filter.peaks",
                 'read spectrum %s type=ucsf format="N15NOESY H1 N2 H2"' % files["noesy_hsqc.ucsf"],
                 "spectrum noise", "spectrum pick contourdim=H1,H2 half_pixel_cal", "write peaks noesy.peaks",
                 "spectrum pick contourdim=H1,H2 half_pixel_cal autoscale", "write peaks noesy_auto.peaks",
                 'read spectrum %s type=ucsf format="NOESY H1 H2"' % files["noesy2d.ucsf"],
                 "spectrum pick contourdim=H1,H2 half_pixel_cal userglobal=2e3", "n1 = npeaks",
                 "spectrum pick contourdim=H1,H2 half_pixel_cal userglobal=2e3 resolve_ovlp", "n2 = npeaks",
                 'print "overlap $n1 $n2"']
        run = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        if run.returncode != 0 or "ERROR" in run.stdout:
            print(run.stdout, run.stderr)
            return 1
        h, _ = ucsf_tools.read_header(files["hsqc.ucsf"])
        st = steps(h)
        p = picked(os.path.join(work, "hsqc.peaks"), 2)
        found, _, false = match(p, truth, st)
        frac, fpt = found[iso].mean(), false / len(truth)
        print("hsqc contour: %d picked, %.3f of the isolated peaks found, %.3f false peaks per true peak" %
              (len(p), frac, fpt))
        if frac < 0.90 or fpt > 0.2:
            failures.append("hsqc contour picking")
        bad, cl = contour_lines(os.path.join(work, "lines.txt"))
        # A line lies around a peak when it contains the peak's position or
        # one of the grid points next to it (the innermost lines are smaller
        # than the refinement's shift; a maximum dropped as the duplicate of
        # a neighbouring peak keeps its own lines).
        step = np.array([a["sw"] / a["mhz"] / a["points"] for a in h["axes"]])
        low = np.array([a["centre"] - a["sw"] / a["mhz"] / 2 for a in h["axes"]])
        grid = low + np.round((p - low) / step) * step
        near = [q + np.array([di, dj]) * step for q in grid for di in (-1, 0, 1) for dj in (-1, 0, 1)]
        closed = [pts for colour, c, pts in cl if colour == 1 and c]
        around = sum(1 for pts in closed if any(inside(q, pts) for q in near))
        print("contour file: %d lines of another form, %d closed colour-1 lines, %d around a picked peak" %
              (bad, len(closed), around))
        if bad or not closed or around != len(closed):
            failures.append("contour file")
        m = re.search(r'Median half width set to "([-0-9.]+), ([-0-9.]+)"', run.stdout)
        if not m:
            failures.append("autoscale message")
        else:
            wh, wn = float(m.group(1)), float(m.group(2))
            print("autoscale: widths %.4f (1H, truth 0.0428), %.4f (15N, truth 0.564)" % (wh, wn))
            if abs(wh / 0.0428 - 1) > 0.15 or abs(wn / 0.564 - 1) > 0.15:
                failures.append("autoscale widths")
        _, err, _ = match(picked(os.path.join(work, "clean.peaks"), 2), truth, st)
        worst = err[sep >= 2].max() - (0.0005 / st).max()
        print("hsqc_clean: largest error %.3f step (sep >= 2, written list), median %.3f (isolated)" %
              (err[sep >= 2].max(), np.median(err[iso])))
        if worst > 0.15:
            failures.append("hsqc_clean positions")
        pf = picked(os.path.join(work, "filter.peaks"), 2)
        found, _, _ = match(pf, truth, st)
        tol = np.array([0.3, 0.03]) + st
        far = sum(1 for q in pf if not np.any(np.all(np.abs(truth - q) <= tol, axis=1)))
        print("filter: %d picked, %.3f of the isolated peaks found, %d beyond the tolerance" %
              (len(pf), found[iso].mean(), far))
        if found[iso].mean() < 0.95 or far:
            failures.append("pick filter")

        hn, _ = ucsf_tools.read_header(files["noesy_hsqc.ucsf"])
        rows = list(csv.DictReader(open(files["noesy_hsqc_peaks.csv"])))
        t3 = np.array([[float(r["ppm%d" % k]) for k in (1, 2, 3)] for r in rows])
        iso3 = np.array([r["isolated"] == "1" for r in rows])
        snr = np.array([float(r["snr"]) for r in rows])
        off = np.abs(t3[:, 0] - t3[:, 2]) > 0.2
        sel = iso3 & (snr >= 20) & off
        # The second autoscale line is that of noesy_hsqc.
        widths = re.findall(r'Median half width set to "([-0-9.]+), ([-0-9.]+)"', run.stdout)
        runs = (("noesy", 0.55, (1.0, 1.0)), ("noesy_auto", 0.60, widths[1] if len(widths) > 1 else None))
        for name, least, scale in runs:
            p3 = picked(os.path.join(work, name + ".peaks"), 3)
            found, _, false = match(p3, t3, steps(hn))
            near = int(np.sum(np.abs(p3[:, 0] - p3[:, 2]) < 0.2))
            frac, fpt = found[sel].mean(), false / len(t3)
            print("%s contour: %d picked, %.3f found, %.3f false per true peak, %d near the diagonal" %
                  (name, len(p3), frac, fpt, near))
            if frac < least or fpt > 0.5 or near:
                failures.append(name + " contour picking")
            if scale is not None and os.environ.get("QUARN_CONTOUR_MISSES"):
                steps_missed = rejecting_steps(os.environ["QUARN_CONTOUR_MISSES"], files["noesy_hsqc.ucsf"], hn,
                                               t3[sel & ~found], scale)
                print("%s misses: %s" % (name, ", ".join("%d %s" % (n, k) for k, n in steps_missed.most_common())))
                if steps_missed["accepted"]:
                    failures.append(name + ": missed peaks at accepted maxima")
        m = re.search(r"overlap\s+(\d+)\s+(\d+)", run.stdout)
        if not m:
            failures.append("noesy2d counts")
        else:
            print("noesy2d: %s peaks, %s with resolve_ovlp" % (m.group(1), m.group(2)))
            if int(m.group(2)) < int(m.group(1)):
                failures.append("resolve_ovlp gave fewer peaks")
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
