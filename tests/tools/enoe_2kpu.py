#!/usr/bin/env python3
"""The exact-NOE commands on a mixing-time series made from 2kpu.

Usage: enoe_2kpu.py QUARN LIBDIR DATADIR [--twospin]

quarn reads 2kpu.pdb and 2kpu.nef and writes model 1 (model1.pdb). From
that file (read with gemmi) this script builds the full relaxation matrix
of all non-labile protons (auto- and cross-relaxation rates of two protons
at 600 MHz with a correlation time of 5 ns, the same formulas as quarn's),
and from its matrix exponential the NOESY volumes I0 exp(-R t) (I0 = 1e6)
at the mixing times 0.02, 0.04, 0.06, 0.08 and 0.1 s: one assigned XEASY
peak list per time with every diagonal peak and the cross peaks of proton
pairs closer than 4 A, except the diagonal peaks of a few CH protons
(HA of residues 10, 20, ..., 90) and of two others. With --twospin the
cross volumes come from the two-spin model of each pair instead.

quarn then reads the lists, runs "enoe initialize", "enoe diag" (written
as fits.rho) and "enoe diag opt=0" (medians.rho). Checked here:

  - the line of four counts (peak entries, labile, diagonal and cross
    peaks) and the number of normalisable cross peaks equal the script's;
  - rho and I0 of every fitted proton equal numpy's least-squares line of
    ln V against t to the written decimals (the decays are not single
    exponentials);
  - every CH proton without a diagonal peak receives, with opt=0, the
    single-precision median rho and I0 of the fitted CH protons (a proton
    on a carbon that carries one proton, from the bonds of model1.pdb)
    and the class 4.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import math
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from quarn_tools import real_files, run_quarn

K = 5.695509629161167e-50
TAUC = 5.0
FREQ = 600e6
TIMES = [0.02, 0.04, 0.06, 0.08, 0.1]
CUTOFF = 4.0
LABILE = {("ARG", "HE"), ("ASP", "HD2"), ("CYS", "HG"), ("GLU", "HE2"), ("HIS", "HE2"), ("SER", "HG"),
          ("THR", "HG1"), ("TYR", "HH")}


def specdens(n):
    tau = TAUC * 1e-9
    return tau / (1.0 + (n * FREQ * 2.0 * math.pi * tau) ** 2)


def nonlabile_protons(model):
    """(chain, residue, proton, the heavy atom it is bound to (the nearest),
    number of protons on that atom) of the non-labile protons of a gemmi
    model."""
    for chain in model:
        for res in chain:
            heavy = [a for a in res if a.element.name != "H"]
            hyd = [a for a in res if a.element.name == "H"]
            owner = {h.name: min(heavy, key=lambda a: a.pos.dist(h.pos)) for h in hyd}
            count = {}
            for h in hyd:
                count[owner[h.name].name] = count.get(owner[h.name].name, 0) + 1
            for h in hyd:
                if (res.name, h.name) not in LABILE:
                    yield chain, res, h, owner[h.name], count[owner[h.name].name]


def protons(pdb):
    """[(residue number, residue name, atom name, xyz, class 4?)] of the
    non-labile protons of the first model."""
    model = gemmi.read_structure(pdb)[0]
    return [(res.seqid.num, res.name, h.name, np.array(h.pos.tolist()), c.element.name == "C" and n == 1)
            for _, res, h, c, n in nonlabile_protons(model)]


def volumes(spins, twospin):
    """Distances, and the volumes (lists of (i, j, [V(t)])) of the series."""
    xyz = np.array([s[3] for s in spins])
    d = np.linalg.norm(xyz[:, None, :] - xyz[None, :, :], axis=2)
    np.fill_diagonal(d, np.inf)
    j0, j1, j2 = specdens(0), specdens(1), specdens(2)
    f = K / (d * 1e-10) ** 6
    sigma = f * (6 * j2 - j0)
    rho = (f * (j0 + 3 * j1 + 6 * j2)).sum(axis=1)
    r = sigma.copy()
    np.fill_diagonal(r, rho)
    w, v = np.linalg.eigh(r)
    series = [(v * np.exp(-w * t)) @ v.T * 1e6 for t in TIMES]
    peaks = []
    n = len(spins)
    for i in range(n):
        peaks.append((i, i, [m[i, i] for m in series]))
    for i in range(n):
        for j in range(n):
            if i == j or d[i, j] >= CUTOFF:
                continue
            if twospin:
                a, b, s = rho[i], rho[j], sigma[i, j]
                h = math.sqrt((a - b) ** 2 + 4 * s * s)
                lp, lm = (a + b + h) / 2, (a + b - h) / 2
                vt = [1e6 * s * (math.exp(-lp * t) - math.exp(-lm * t)) / (lp - lm) for t in TIMES]
            else:
                vt = [m[i, j] for m in series]
            peaks.append((i, j, vt))
    return peaks


def write_lists(work, spins, peaks, missing):
    """The peak lists t1.peaks ...; the volumes as written (rounded)."""
    kept = [p for p in peaks if not (p[0] == p[1] and p[0] in missing)]
    written = {}
    for k in range(len(TIMES)):
        lines = ["# Number of dimensions 2", "#SPECTRUM NOESY H1 H2"]
        for n, (i, j, vt) in enumerate(kept, 1):
            text = "%.7E" % vt[k]
            written.setdefault((i, j), []).append(float(text))
            lines.append("%7d %8.3f %8.3f 1 U %s  0.000E+00 e 0  %s.%d  %s.%d" % (
                n, 4.0, 4.0, text, spins[i][2], spins[i][0], spins[j][2], spins[j][0]))
        with open(os.path.join(work, "t%d.peaks" % (k + 1)), "w") as f:
            f.write("\n".join(lines) + "\n")
    return kept, written


def read_rho(path):
    out = {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) == 6:
                out[(int(w[0]), w[2])] = (float(w[3]), float(w[4]), int(w[5]))
    return out


def main(argv):
    twospin = "--twospin" in argv
    argv = [a for a in argv if a != "--twospin"]
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    quarn, lib, data = (os.path.abspath(a) for a in argv[1:])
    files = real_files(data, "2kpu", "2kpu.nef", "2kpu.pdb")
    if files is None:
        return 1
    nef, pdb = files
    failures = []
    with tempfile.TemporaryDirectory() as work:
        setup = ["read pdb %s unknown=skip info=none" % pdb,
                 "read nef %s skip=nef_molecular_system info=none" % nef]
        run_quarn(quarn, lib, work, setup + ["write pdb model1.pdb"])
        model = os.path.join(work, "model1.pdb")
        if not os.path.isfile(model):
            print("quarn did not write model1.pdb")
            return 1
        spins = protons(model)
        missing = {i for i, s in enumerate(spins) if s[2] == "HA" and s[0] % 10 == 0 and s[4]}
        missing |= {i for i, s in enumerate(spins) if (s[0], s[2]) in ((15, "HB2"), (33, "H"))}
        peaks = volumes(spins, twospin)
        kept, written = write_lists(work, spins, peaks, missing)
        nd = sum(1 for p in kept if p[0] == p[1])
        nc = len(kept) - nd
        normalisable = sum(1 for p in kept if p[0] != p[1] and p[0] not in missing)
        times = ",".join("%g" % t for t in TIMES)
        reads = ["read peaks t1.peaks info=none"] + ["read peaks t%d.peaks append info=none" % k
                                                     for k in range(2, len(TIMES) + 1)]
        run = run_quarn(quarn, lib, work, setup + reads + [
            "enoe initialize time=%s" % times, "enoe diag", "write rho fits.rho",
            "enoe diag opt=0 plot=classes.grf", "write rho medians.rho"])
        counts = re.search(r"^\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*$", run.stdout, re.M)
        want = (len(kept) * len(TIMES), 0, nd, nc)
        if not counts or tuple(int(x) for x in counts.groups()) != want:
            failures.append("counts %s, expected %s" % (counts.groups() if counts else None, want))
        m = re.search(r"Normalizable cross peaks:\s+(\d+)", run.stdout)
        if not m or int(m.group(1)) != normalisable:
            failures.append("normalisable %s, expected %d" % (m.group(1) if m else None, normalisable))
        try:
            fits = read_rho(os.path.join(work, "fits.rho"))
            medians = read_rho(os.path.join(work, "medians.rho"))
        except OSError:
            print(run.stdout[-3000:])
            print("quarn did not write the rho files")
            return 1

        t = np.array(TIMES)
        fitted = {}
        for i, s in enumerate(spins):
            if i in missing:
                continue
            slope, icpt = np.polyfit(t, np.log(written[(i, i)]), 1)
            fitted[i] = (-slope, math.exp(icpt))
            got = fits.get((s[0], s[2]))
            if got is None:
                failures.append("no fit for %s %d" % (s[2], s[0]))
                continue
            if abs(got[0] - fitted[i][0]) > 6e-5 or abs(got[1] - fitted[i][1]) > 6e-5 + 1e-9 * fitted[i][1] \
                    or got[2] != 1:
                failures.append("%s %d: quarn %s, numpy %.6f %.6f" % (s[2], s[0], got, *fitted[i]))
        ch = [i for i in fitted if spins[i][4]]
        mrho = float(np.float32(np.median([fitted[i][0] for i in ch])))
        mi0 = float(np.float32(np.median([fitted[i][1] for i in ch])))
        checked = 0
        for i in missing:
            s = spins[i]
            if not s[4]:
                continue
            got = medians.get((s[0], s[2]))
            checked += 1
            if got is None or abs(got[0] - mrho) > 6e-5 or abs(got[1] - mi0) > 6e-5 + 1e-7 * mi0 or got[2] != 4:
                failures.append("median of %s %d: quarn %s, numpy %.6f %.4f" % (s[2], s[0], got, mrho, mi0))
        print("%d protons, %d diagonal and %d cross peaks per list, %d fits, %d class medians checked" % (
            len(spins), nd, nc, len(fitted), checked))
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
