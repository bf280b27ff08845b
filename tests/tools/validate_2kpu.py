#!/usr/bin/python3
"""structures validate on the synthetic 3-D NOESY of 2kpu (optional data)
with the deposited bundle, the shifts of 2kpu.nef and the truth peaks
(noesy_hsqc_peaks.csv) as the picked list, their heights as volumes, the
spectrum read with its true widths and raw_intensity:

- the heights are 1.28e8 d^-6 for d >= 1.8 A (d of model 1), so for every
  matched picked peak off the diagonal with such a height the intensity
  distance of the peak test file over d is one common factor (within
  0.5 %), and that factor lies in 0.8..1.2;
- the zeta recomputed from the peak test file equals the printed one;
- val_complete prints the zeta of the one spectrum;
- a second run gives the same zeta and leaves the picked volumes unchanged;
- the zeta of the deposited bundle is at most half the zeta of a bundle of
  20 structures from randomize (seeds 1..20), with the same spectrum and
  picked peaks. The synthetic spectrum holds only the 15N shifts inside
  its 15N range (no folded arginine NE peaks), so N shifts outside that
  range are left out of the shift list of both runs: their simulated peaks
  would be "missing" for every bundle and dominate both scores;
- noesy2d.ucsf (true widths) with the truth peaks of a region as picked
  list, volumes the spectrum at the nearest grid point: the corrected
  intensities of the peak test file and the printed fit scores of both
  line shapes equal those of numpy (neighbours within 10 widths, one
  least-squares fit per neighbourhood by SVD, small singular values
  dropped; fit score = mean |listed - own - overlapping neighbours|).

Usage: validate_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the spectrum is
missing)."""
import csv
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
from quarn_tools import optional_data, report  # noqa: E402
import ucsf_tools  # noqa: E402
from validate_peptide import records, zeta_lines  # noqa: E402

import numpy as np  # noqa: E402

REGION = (3.5, 4.5, 7.5, 8.5)  # ppm1 and ppm2 ranges of the picked peaks of noesy2d
HALF_HZ = (30.0, 15.0)         # half of lwidth="60;30"


def corrected(pos, listed, w, shape):
    """Corrected intensities and fit score of the picked peaks pos (n x 2)."""
    n = len(pos)
    if shape == 1:
        f = lambda x, c, wd: wd * wd / ((x - c) ** 2 + wd * wd)  # noqa: E731
    else:
        f = lambda x, c, wd: np.exp(-0.5 * ((x - c) / (wd / float(np.float32(2.35482)))) ** 2)  # noqa: E731
    over = np.ones((n, n))
    for d in range(2):
        over *= f(pos[:, d][:, None], pos[:, d][None, :], w[d])
    near = np.sum(((pos[:, None, :] - pos[None, :, :]) / (10.0 * np.array(w))) ** 2, axis=2) <= 1.0
    amp = np.zeros(n)
    for i in range(n):
        g = np.nonzero(near[i])[0]
        u, sv, vt = np.linalg.svd(over[np.ix_(g, g)])
        keep = sv >= float(np.float32(1e-6)) * sv.max()
        x = vt[keep].T @ ((u[:, keep].T @ listed[g]) / sv[keep])
        amp[i] = x[list(g).index(i)]
    model = amp + np.array([sum(over[i, k] * amp[k] for k in np.nonzero(near[i])[0] if k != i) for i in range(n)])
    return amp, float(np.mean(np.abs(listed - model)))


def noesy2d(quarn, lib, nef, pdb, spectrum, table, failures, outputs):
    rows = [r for r in csv.DictReader(open(table))
            if REGION[0] <= float(r["ppm1"]) <= REGION[1] and REGION[2] <= float(r["ppm2"]) <= REGION[3]]
    h, values = ucsf_tools.read_ucsf(spectrum)
    ax = h["axes"]
    with tempfile.TemporaryDirectory() as work:
        os.symlink(spectrum, os.path.join(work, "noesy2d.ucsf"))
        with open(os.path.join(work, "region.peaks"), "w") as out:
            out.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
            for i, r in enumerate(rows, 1):
                idx = []
                for d, key in enumerate(("ppm1", "ppm2")):
                    a = ax[d]
                    high = np.float32(a["centre"] + 0.5 * a["sw"] / a["mhz"])
                    low = np.float32(a["centre"] - 0.5 * a["sw"] / a["mhz"])
                    step = np.float32((high - low) / np.float32(a["points"]))
                    x = float(np.float32((high - np.float32(float(r[key]))) / step))
                    idx.append(int(math.floor(x + 0.5)) if x - math.floor(x) != 0.5 else int(math.floor(x)))
                out.write("%7d %8.3f %8.3f 1 U   %11.4E  0.000E+00 e 0  0     0\n" %
                          (i, float(r["ppm1"]), float(r["ppm2"]), values[idx[0], idx[1]]))
        lines = ["read nef " + nef, "read pdb %s unknown=skip" % pdb, "structures radius",
                 'read spectrum noesy2d.ucsf type=ucsf format="NOESY H1 H2" lwidth="60;30"',
                 "read peaks region", "info := none", "structures validate"]
        p = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        outputs.append(p.stdout + p.stderr)
        printed = {m[0]: m[1] for m in re.findall(r"chose (LORENTZ|GAUSS), fit score: +([-0-9.]+)", p.stdout)}
        recs = records(os.path.join(work, "noesy2d.ucsf.test"))
        listed, pos = [], []
        for line in open(os.path.join(work, "region.peaks")):
            if not line.startswith("#"):
                t = line.split()
                pos.append((float(t[1]), float(t[2])))
                listed.append(float(t[5]))
        pos, listed = np.array(pos), np.array(listed)
        w = [hz / float(np.float32(a["mhz"])) for hz, a in zip(HALF_HZ, ax)]
        amp_l, score_l = corrected(pos, listed, w, 1)
        amp_g, score_g = corrected(pos, listed, w, 2)
        print("noesy2d: %d picked peaks, fit scores numpy %.3f (Lorentz) %.3f (Gauss), printed %s" %
              (len(rows), score_l, score_g, printed))
        if printed.get("LORENTZ") != "%.3f" % score_l:
            failures.append("Lorentz fit score %s, numpy %.3f" % (printed.get("LORENTZ"), score_l))
        want = amp_l
        if score_g < score_l:
            want = amp_g
            if printed.get("GAUSS") != "%.3f" % score_g:
                failures.append("Gauss fit score %s, numpy %.3f" % (printed.get("GAUSS"), score_g))
        got = np.array([r["corr"] for r in recs[:len(rows)]])
        # The test file writes 5 significant digits (E12.5).
        bad = np.abs(got - want) > 1e-4 * np.maximum(np.abs(want), 1.0)
        if len(got) != len(want) or bad.any():
            failures.append("%d corrected intensities differ from numpy" % int(bad.sum()))


def zeta_against_random(quarn, lib, nef, pdb, work, failures, outputs):
    """Zeta of the deposited bundle and of 20 random structures; work holds
    the spectrum link and truth.peaks."""
    h, _ = ucsf_tools.read_header(os.path.join(work, "noesy_hsqc.ucsf"))
    n_axis = h["axes"][1]
    half = 0.5 * n_axis["sw"] / n_axis["mhz"]
    low, high = n_axis["centre"] - half, n_axis["centre"] + half
    p = quarn_tools.run_quarn(quarn, lib, work, ["read nef " + nef, "write prot all"], macro=False)
    outputs.append(p.stdout + p.stderr)
    with open(os.path.join(work, "all.prot")) as f, open(os.path.join(work, "inside.prot"), "w") as out:
        for line in f:
            t = line.split()
            if len(t) >= 4 and t[3].startswith("N") and not low <= float(t[1]) <= high:
                continue
            out.write(line)
    tail = ["structures radius",
            'read spectrum noesy_hsqc.ucsf type=ucsf format="N15NOESY H1 N2 H2" lwidth="110;70;80"',
            "read peaks truth", "info := none", "structures validate raw_intensity"]
    random = ["do k 1 20", "  randomize seed=$k", "  write ang random-$k info=none", "end do",
              "read ang random-1 info=none", "do k 2 20", "  read ang random-$k append info=none", "end do"]
    zetas = []
    for bundle in (["read pdb %s unknown=skip" % pdb], random):
        p = quarn_tools.run_quarn(quarn, lib, work, ["read nef " + nef, "read prot inside"] + bundle + tail)
        outputs.append(p.stdout + p.stderr)
        zetas += zeta_lines(p.stdout)
    if len(zetas) != 2:
        failures.append("zeta of the deposited and the random bundle: %s" % zetas)
    else:
        print("zeta: deposited bundle %.3f, 20 random structures %.3f" % tuple(zetas))
        if not zetas[0] <= 0.5 * zetas[1]:
            failures.append("deposited zeta %.3f is not at most half the random zeta %.3f" % tuple(zetas))


def main(argv):
    args = quarn_tools.script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    spectrum = optional_data("synthetic/2kpu/noesy_hsqc.ucsf")
    table = optional_data("synthetic/2kpu/noesy_hsqc_peaks.csv")
    if spectrum is None or table is None:
        return 77
    files = quarn_tools.real_files(data, "2kpu", "2kpu.nef", "2kpu.pdb")
    if files is None:
        return 1
    nef, pdb = files
    rows = list(csv.DictReader(open(table)))
    failures, outputs = [], []
    with tempfile.TemporaryDirectory() as work:
        # The peak test file goes beside the spectrum's name: a link in work.
        os.symlink(spectrum, os.path.join(work, "noesy_hsqc.ucsf"))
        with open(os.path.join(work, "truth.peaks"), "w") as out:
            out.write("# Number of dimensions 3\n#SPECTRUM N15NOESY H1 N2 H2\n")
            for i, r in enumerate(rows, 1):
                out.write("%7d %8.3f %8.3f %8.3f 1 U   %11.4E  0.000E+00 e 0  0     0     0\n" %
                          (i, float(r["ppm1"]), float(r["ppm2"]), float(r["ppm3"]), float(r["height"])))
        lines = ["read nef " + nef, "read pdb %s unknown=skip" % pdb, "structures radius",
                 'read spectrum noesy_hsqc.ucsf type=ucsf format="N15NOESY H1 N2 H2" lwidth="110;70;80"',
                 "read peaks truth", 'print "volumes $vol(1) $vol(900) $vol(1824)"', "info := none",
                 "structures validate raw_intensity", "structures val_complete"]
        p = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        outputs.append(p.stdout + p.stderr)
        zetas = zeta_lines(p.stdout)
        recs = records(os.path.join(work, "noesy_hsqc.ucsf.test"))
        ratios = []
        for k, r in enumerate(rows):
            h = float(r["height"])
            if k >= len(recs) or recs[k]["nmatch"] < 1 or h > 2.0e6 or r["ppm1"] == r["ppm3"]:
                continue
            ratios.append(recs[k]["dint"] / (1.28e8 / h) ** (1.0 / 6.0))
        if len(ratios) < 100:
            failures.append("only %d matched peaks off the diagonal" % len(ratios))
        else:
            lo, hi = min(ratios), max(ratios)
            mid = sorted(ratios)[len(ratios) // 2]
            print("%d matched peaks: d_int / d = %.5f .. %.5f" % (len(ratios), lo, hi))
            if (hi - lo) / mid > 0.005 or not 0.8 <= mid <= 1.2:
                failures.append("intensity distances are not one factor 0.8..1.2 of d")
        used = [r for r in recs if r["score"] > -999.0]
        if not zetas or not used:
            failures.append("no zeta line or no used record")
        else:
            z = sum(abs(r["score"]) for r in used) / sum(r["weight"] for r in used)
            print("zeta printed %.3f, from the test file %.5f" % (zetas[0], z))
            if abs(z - zetas[0]) > 0.0015:
                failures.append("zeta from the test file differs")
        final = re.findall(r"Final zeta value \(average of all spectra\): +([-0-9.]+)", p.stdout)
        if not final or not zetas or float(final[0]) != zetas[0]:
            failures.append("complete score %s, zeta %s" % (final, zetas[:1]))

        p = quarn_tools.run_quarn(quarn, lib, work, lines[:-1] + [
            "structures validate raw_intensity", "info := normal",
            'print "volumes $vol(1) $vol(900) $vol(1824)"'], macro=False)
        outputs.append(p.stdout + p.stderr)
        again = zeta_lines(p.stdout)
        vols = re.findall(r"volumes .*", p.stdout)
        if len(again) != 2 or not zetas or again[0] != again[1] or again[0] != zetas[0]:
            failures.append("two runs give %s" % again)
        if len(vols) != 2 or vols[0] != vols[1]:
            failures.append("picked volumes changed: %s" % vols)
        zeta_against_random(quarn, lib, nef, pdb, work, failures, outputs)
    spectrum2 = optional_data("synthetic/2kpu/noesy2d.ucsf")
    table2 = optional_data("synthetic/2kpu/noesy2d_peaks.csv")
    if spectrum2 is None or table2 is None:
        return 77
    noesy2d(quarn, lib, nef, pdb, spectrum2, table2, failures, outputs)
    return report(failures, "validate on the synthetic NOESY spectra of 2kpu agrees with the truth and numpy",
                  outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
