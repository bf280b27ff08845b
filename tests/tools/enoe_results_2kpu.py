#!/usr/bin/env python3
"""Exact-NOE rates, distances, limits, plots and binding-site restraints on
mixing-time series made from model 1 of 2kpu.

Usage: enoe_results_2kpu.py QUARN LIBDIR DATADIR

quarn reads 2kpu.pdb and 2kpu.nef and writes model 1 (model1.pdb) and the
selected bundle (bundle.pdb). From model1.pdb (gemmi, with the extra digits
of the file) this script builds the relaxation matrix of all non-labile
protons at 600 MHz with a correlation time of 5 ns (no relaxation inside a
three-proton group, as quarn's full-matrix run) and two series at 0.02 ...
0.1 s: every diagonal peak from exp(-R t) (I0 = 1e6), and one cross peak
(in one direction) for each pair of protons without diastereotopic partner
(H, HA, single HB/HG, methyl protons) closer than 5 A, its volume from the
two-spin model of the pair (two-spin series) or from exp(-R t) (full-matrix
series); in the two-spin series the diagonal peaks decay with the
auto-relaxation rate alone. quarn runs initialize, diag, cross, spindiff
mode=3, twospin, spdcorr, sigma opt=1, sigma opt=2, reff, overview and restraint. Checked:

  - two-spin series: REFFiEXP of enoe.ovw equals the model distance to 1 %;
  - full-matrix series: the median relative error of REFFiCORR is below 2 %
    and its 90th percentile below 5 % (both columns are reported);
  - the two-spin series read as a tab file (A_A columns, rev=0) gives the
    same REFFiEXP to 0.01 A;
  - the limits of "enoe restraint" (defaults) of the full-matrix series
    bracket the model distance of every eNOE (exceptions are listed);
  - plotbup, plotdec and "diag opt=0" files drawn with "plot file=" render
    in ghostscript without error, with ceil(panels/15) pages and ink in
    every panel;
  - "enoe bindSite type=1" on the 20 models with residues 40-45 selected:
    partner and restraint counts equal the hydrogen pairs within 6.5 A of
    the written bundle.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

from check_coordinates import restore_pdb
from enoe_2kpu import TAUC, TIMES, nonlabile_protons
from enoe_spindiff_2kpu import relaxation, with_model
from quarn_tools import real_data_args, report, run_quarn, upl_restraints

CUTOFF = 5.0
AROMATIC = {"PHE", "TYR", "TRP", "HIS"}


def protons(pdb):
    """[(resnum, resname, name, xyz, group key or None, single?)] of the
    non-labile protons of model 1."""
    model = gemmi.read_structure(pdb)[0]
    exact = restore_pdb(with_model(pdb))[1]
    out = []
    for chain, res, h, c, n in nonlabile_protons(model):
        group = (res.seqid.num, c.name) if n == 3 else None
        ring = res.name in AROMATIC and h.name not in ("H", "HA", "HB2", "HB3")
        single = h.name == "H" or (c.element.name == "C" and n in (1, 3) and not ring)
        out.append((res.seqid.num, res.name, h.name, exact[(chain.name, res.seqid.num, h.name)], group, single))
    return out


def series(spins):
    """Distances, full-matrix volumes [t][i, j] and the two-spin cross
    volumes {(i, j): [V(t)]} of the chosen pairs."""
    d, same, sigma, rho, w, v = relaxation([s[3] for s in spins], [s[4] for s in spins])
    full = [(v * np.exp(-w * t)) @ v.T * 1e6 for t in TIMES]
    n = len(spins)
    pairs = [(i, j) for i in range(n) for j in range(i + 1, n)
             if spins[i][5] and spins[j][5] and d[i, j] < CUTOFF and not same[i, j]]
    two = {}
    for i, j in pairs:
        a, b, s = rho[i], rho[j], sigma[i, j]
        h = math.sqrt((a - b) ** 2 + 4 * s * s)
        lp, lm = (a + b + h) / 2, (a + b - h) / 2
        two[(i, j)] = [1e6 * s * (math.exp(-lp * t) - math.exp(-lm * t)) / (lp - lm) for t in TIMES]
    # The two-spin series decays with the auto-relaxation rates alone.
    two["diag"] = [[1e6 * math.exp(-rho[i] * t) for t in TIMES] for i in range(n)]
    return d, full, pairs, two


def write_series(work, spins, full, pairs, two, tag):
    """Peak lists tag1.peaks ... (cross volumes two-spin when two is given)."""
    n = len(spins)
    for k in range(len(TIMES)):
        lines = ["# Number of dimensions 2", "#SPECTRUM NOESY H1 H2"]
        rows = [(i, i, two["diag"][i][k] if two else full[k][i, i]) for i in range(n)]
        rows += [(i, j, two[(i, j)][k] if two else full[k][i, j]) for i, j in pairs]
        for e, (i, j, vol) in enumerate(rows, 1):
            lines.append("%7d %8.3f %8.3f 1 U %.8E  0.000E+00 e 0  %s.%d  %s.%d" % (
                e, 4.0, 4.0, vol, spins[i][2], spins[i][0], spins[j][2], spins[j][0]))
        with open(os.path.join(work, "%s%d.peaks" % (tag, k + 1)), "w") as f:
            f.write("\n".join(lines) + "\n")


def write_tab(work, spins, full, pairs, two):
    """The two-spin series as one tab file, factors relative to HEIGHT 1e6."""
    n = len(spins)
    lines = ["VARS INDEX X_PPM Y_PPM HEIGHT ASS " + " ".join("A_A%d" % k for k in range(len(TIMES)))]
    rows = [(i, i, two["diag"][i]) for i in range(n)]
    rows += [(i, j, two[(i, j)]) for i, j in pairs]
    for e, (i, j, vt) in enumerate(rows, 1):
        lines.append("%d 4.0 4.0 1000000 %d.%s;%d.%s %s" % (e, spins[i][0], spins[i][2], spins[j][0], spins[j][2],
                                                           " ".join("%.10E" % (v / 1e6) for v in vt)))
    with open(os.path.join(work, "series.tab"), "w") as f:
        f.write("\n".join(lines) + "\n")


def overview(path):
    """{(res i, atom i, res j, atom j): (REFFiCORR, REFFiEXP)} of enoe.ovw."""
    out = {}
    with open(path) as f:
        next(f)
        for line in f:
            key = (int(line[0:5]), line[10:15].strip(), int(line[15:20]), line[25:30].strip())
            out[key] = (float(line[30:39]), float(line[84:93]))
    return out


def analysis(reads, times):
    return reads + ["enoe initialize time=%s" % times, "enoe diag", "enoe cross",
                    "enoe spindiff b0field=600 mode=3 time=%s" % times,
                    "enoe twospin b0field=600 time=%s" % times, "enoe spdcorr",
                    "enoe sigma opt=1", "enoe sigma opt=2", "enoe reff b0field=600", "enoe overview"]


def pgm_pages(ps, work, tag):
    """Renders ps with ghostscript at 20 dpi: (error text or None, [pages as
    numpy arrays])."""
    out = os.path.join(work, tag + "%03d.pgm")
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r20",
                          "-sOutputFile=" + out, ps], capture_output=True, text=True)
    if run.returncode != 0 or "Error" in run.stdout + run.stderr:
        return (run.stdout + run.stderr)[-500:], []
    pages = []
    k = 1
    while os.path.isfile(out % k):
        with open(out % k, "rb") as f:
            data = f.read()
        header = [w for line in data.split(b"\n", 4)[:4] if not line.startswith(b"#") for w in line.split()]
        wdt, hgt = int(header[1]), int(header[2])
        pages.append(np.frombuffer(data[-wdt * hgt:], dtype=np.uint8).reshape(hgt, wdt))
        k += 1
    return None, pages


def panel_ink(page, panel):
    """Whether the panel (0..14) of the 5 x 3 layout x -275..275, y
    -325..325 (points from the page centre) holds dark pixels."""
    hgt, wdt = page.shape
    scale = 20.0 / 72.0
    row, col = divmod(panel, 3)
    x0 = wdt / 2 + (-275 + col * 550 / 3) * scale
    y0 = hgt / 2 + (-325 + row * 650 / 5) * scale
    cell = page[int(y0):int(y0 + 650 / 5 * scale), int(x0):int(x0 + 550 / 3 * scale)]
    return cell.size > 0 and int((cell < 128).sum()) > 0


def check_plots(quarn, lib, work, failures, setup, panels):
    if shutil.which("gs") is None:
        print("ghostscript not installed: plot rendering not checked")
        return
    for name, count in panels.items():
        run_quarn(quarn, lib, work, ["plot ps %s.ps" % name, "plot file %s.grf" % name, "plot close"])
        err, pages = pgm_pages(os.path.join(work, name + ".ps"), work, name)
        if err is not None:
            failures.append("%s.ps: ghostscript: %s" % (name, err))
            continue
        if count is None:
            if not pages:
                failures.append("%s.ps: no page" % name)
            continue
        want = -(-count // 15)
        if len(pages) != want:
            failures.append("%s.ps: %d pages, expected %d" % (name, len(pages), want))
            continue
        empty = [p for p in range(count) if not panel_ink(pages[p // 15], p % 15)]
        if empty:
            failures.append("%s.ps: no ink in panels %s" % (name, empty[:10]))


def check_bindsite(quarn, lib, work, failures, setup):
    run = run_quarn(quarn, lib, work, setup + [
        "structures select *", "write pdb bundle.pdb all", "atoms select \"* 40..45\"",
        "enoe bindSite type=1", 'print "bindsite $ndco $nsel"'])
    m = re.search(r"^\s*bindsite (\d+) (\d+)\s*$", run.stdout, re.M)
    exact = restore_pdb(os.path.join(work, "bundle.pdb"))
    hyd = [k for k in next(iter(exact.values())) if k[2].startswith("H") or re.match(r"^\d?H", k[2])]
    inside = [k for k in hyd if 40 <= k[1] <= 45]
    outside = [k for k in hyd if not 40 <= k[1] <= 45]
    count, partners = 0, set()
    for model in exact.values():
        a = np.array([model[k] for k in inside])
        b = np.array([model[k] for k in outside])
        d = np.linalg.norm(a[:, None, :] - b[None, :, :], axis=2)
        close = d <= 6.5
        count += int(close.sum())
        partners |= {outside[j] for j in np.nonzero(close.any(axis=0))[0]}
    got = (int(m.group(1)), int(m.group(2))) if m else None
    print("bindSite: %s restraints and partners, gemmi %d and %d over %d models" % (
        got, count, len(partners), len(exact)))
    if got != (count, len(partners)):
        failures.append("bindSite counts %s, expected %s" % (got, (count, len(partners))))


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    failures, outputs = [], []
    times = ",".join("%g" % t for t in TIMES)
    with tempfile.TemporaryDirectory() as work:
        setup = ["read pdb %s unknown=skip info=none" % pdb,
                 "read nef %s skip=nef_molecular_system info=none" % nef]
        one = setup + ["structures select 1", "atoms set tauc=%g info=none" % TAUC]
        run_quarn(quarn, lib, work, one + ["write pdb model1.pdb"])
        spins = protons(os.path.join(work, "model1.pdb"))
        d, full, pairs, two = series(spins)
        dist = {(spins[i][0], spins[i][2], spins[j][0], spins[j][2]): d[i, j] for i, j in pairs}

        def run_series(tag, reads):
            run = run_quarn(quarn, lib, work, one + analysis(reads, times) + [
                "enoe restraint", "write upl %s.upl" % tag, "write lol %s.lol" % tag])
            outputs.append(run.stdout)
            os.replace(os.path.join(work, "enoe.ovw"), os.path.join(work, tag + ".ovw"))
            return overview(os.path.join(work, tag + ".ovw"))

        write_series(work, spins, full, pairs, two, "two")
        write_series(work, spins, full, pairs, None, "full")
        write_tab(work, spins, full, pairs, two)
        reads = lambda tag: ["read peaks %s1.peaks info=none" % tag] + [
            "read peaks %s%d.peaks append info=none" % (tag, k) for k in range(2, len(TIMES) + 1)]
        ovw_two = run_series("two", reads("two"))
        ovw_full = run_series("full", reads("full"))
        ovw_tab = run_series("tab", ["read tab series.tab rev=0 info=none"])

        missing = [k for k in dist if k not in ovw_two or k not in ovw_full]
        if missing:
            failures.append("%d eNOEs missing from enoe.ovw, e.g. %s" % (len(missing), missing[:3]))
        keys = [k for k in dist if k in ovw_two and k in ovw_full]
        bad = [(k, ovw_two[k][1], dist[k]) for k in keys if abs(ovw_two[k][1] - dist[k]) > 0.01 * dist[k] + 0.005]
        if bad:
            failures.append("two-spin REFFiEXP off by more than 1 %% for %d eNOEs, e.g. %s" % (len(bad), bad[:3]))
        two_err = [abs(ovw_two[k][1] - dist[k]) / dist[k] for k in keys]
        print("two-spin series: REFFiEXP largest relative error %.2f %%" % (100 * max(two_err, default=0.0)))
        exp_err = np.array([abs(ovw_full[k][1] - dist[k]) / dist[k] for k in keys])
        corr_err = np.array([abs(ovw_full[k][0] - dist[k]) / dist[k] for k in keys])
        print("%d protons, %d eNOEs below %.0f A" % (len(spins), len(keys), CUTOFF))
        print("full-matrix series: REFFiEXP median %.2f %%, 90th percentile %.2f %%; "
              "REFFiCORR median %.2f %%, 90th percentile %.2f %%" % (
                  100 * np.median(exp_err), 100 * np.percentile(exp_err, 90),
                  100 * np.median(corr_err), 100 * np.percentile(corr_err, 90)))
        if not (np.median(corr_err) < 0.02 and np.percentile(corr_err, 90) < 0.05):
            failures.append("REFFiCORR errors too large")
        tab_bad = [k for k in keys if k not in ovw_tab or abs(ovw_tab[k][1] - ovw_two[k][1]) > 0.01]
        if tab_bad:
            failures.append("tab-file REFFiEXP differs for %d eNOEs, e.g. %s" % (len(tab_bad), tab_bad[:3]))

        # Limits of the full-matrix series around the model distances.
        for tag in ("full",):
            upl = {p: b for p, b in upl_restraints(os.path.join(work, tag + ".upl"))[0]}
            lol = {p: b for p, b in upl_restraints(os.path.join(work, tag + ".lol"))[0]}
            outside = []
            for k, r in dist.items():
                p = frozenset([frozenset([(str(k[0]), k[1]), (str(k[2]), k[3])])])
                lo, up = lol.get(p), upl.get(p)
                if lo is None or up is None or not abs(lo) <= r <= up:
                    outside.append((k, lo, round(r, 3), up))
            print("%s series: %d of %d eNOEs outside their limits%s" % (
                tag, len(outside), len(dist), (", e.g. %s" % outside[:3]) if outside else ""))
            if outside:
                failures.append("%s series: %d eNOEs outside their limits" % (tag, len(outside)))

        # Plot files of the two-spin series.
        run_quarn(quarn, lib, work, one + analysis(reads("two"), times) + [
            "enoe plotbup opt=1,2,3,4", "enoe plotdec opt=5", "enoe diag opt=0"])
        check_plots(quarn, lib, work, failures, one,
                    {"bupplots": len(pairs), "decplots": len(spins), "izeroPlot": None})
        check_bindsite(quarn, lib, work, failures, setup)
    return report(failures, "all checks agree", outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
