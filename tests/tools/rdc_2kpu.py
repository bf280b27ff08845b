#!/usr/bin/env python3
"""Dipolar couplings and Karplus couplings on the real bundle 2kpu.

Usage: rdc_2kpu.py QUARN LIBDIR DATADIR

Synthetic RDCs of all backbone N-H pairs are made here from model 1 of
2kpu.pdb (as gemmi reads it) with a tensor of magnitude 10 Hz, rhombicity
0.4 and a random orientation, and written as an RDC file with scale 1.
Checked:

  - model 1 alone: "rdc svdfit" reports correlation 1.000, Q 0.000 %,
    magnitude 10.000 and rhombicity 0.400;
  - the couplings with Gaussian noise (1 Hz), all 20 models: the
    per-model correlation, Q, magnitude and rhombicity of "rdc svdfit"
    and its named results (the means) equal an independent fit here
    (numpy lstsq on rows y^2-x^2, z^2-x^2, 2xy, 2xz, 2yz; eigh; Pearson),
    to 1e-3;
  - "couplings make first=H second=HA value=1000 karpluscurve=..." stores
    for every residue the mean over the 20 models of the curve at the
    H-N-CA-HA dihedral angle computed by gemmi, to 0.01 Hz (residues
    whose four atoms are all in the file).

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import math
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from quarn_tools import real_data_args, run_quarn

MAG, RHO = 10.0, 0.4


def nh_vectors(model):
    """[(seqid number, residue name, unit N->H vector)] of a model."""
    out = []
    for ch in model:
        for r in ch:
            n, h = r.find_atom("N", "*"), r.find_atom("H", "*")
            if n and h:
                v = np.array(h.pos.tolist()) - np.array(n.pos.tolist())
                out.append((r.seqid.num, r.name, v / np.linalg.norm(v)))
    return out


def fit(vectors, observed):
    """(magnitude, rhombicity, correlation, Q) of the least-squares tensor."""
    a = np.array([[y * y - x * x, z * z - x * x, 2 * x * y, 2 * x * z, 2 * y * z] for x, y, z in vectors])
    s = np.linalg.lstsq(a, observed, rcond=None)[0]
    calc = a @ s
    order = np.array([[-s[0] - s[1], s[2], s[3]], [s[2], s[0], s[4]], [s[3], s[4], s[1]]])
    lam = sorted(np.linalg.eigh(order)[0], key=abs)
    mag = lam[2] / 2
    rho = (lam[0] - lam[1]) / (3 * mag)
    corr = np.corrcoef(observed, calc)[0, 1]
    q = math.sqrt(np.mean((observed - calc) ** 2)) / math.sqrt(np.mean(observed ** 2))
    return mag, rho, corr, q


def rows(text):
    """{structure: (magnitude, rhombicity, correlation, Q%)} of the report."""
    out = {}
    for m in re.finditer(r"^\s*(\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$",
                         text, re.M):
        out[int(m.group(1))] = tuple(float(m.group(k)) for k in range(2, 6))
    return out


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (pdb,) = args
    st = gemmi.read_structure(pdb)
    rng = np.random.default_rng(2026)
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    axes = q.T  # rows: tensor x, y, z
    base = nh_vectors(st[0])
    obs = []
    for _, _, v in base:
        cx, cy, cz = axes @ v
        obs.append(MAG * ((3 * cz * cz - 1) + 1.5 * RHO * (cx * cx - cy * cy)))
    obs = np.array(obs)
    noisy = obs + rng.normal(scale=1.0, size=len(obs))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, values in (("exact.rdc", obs), ("noisy.rdc", noisy)):
            with open(os.path.join(work, name), "w") as f:
                for (num, res, _), d in zip(base, values):
                    f.write("%d %s N %d %s H %.6f 0.5 1.0 1 1.0\n" % (num, res, num, res, d))
        one = gemmi.Structure()
        one.add_model(st[0])
        one.setup_entities()
        one.write_pdb(os.path.join(work, "model1.pdb"))
        run = run_quarn(quarn, lib, work, [
            "read pdb model1.pdb unknown=skip info=none",
            "read rdc exact.rdc info=none",
            "rdc svdfit"], macro=False)
        out = run.stdout
        for label, pattern in (("correlation", r"Correlation coefficient\s*:\s*1\.000 "),
                               ("Q", r"Q = rms\(Dcalc-Dobs\)/rms\(Dobs\):\s*0\.000 "),
                               ("magnitude", r"Alignment tensor magnitude\s*:\s*10\.000 "),
                               ("rhombicity", r"Alignment tensor rhombicity\s*:\s*0\.400 ")):
            if not re.search(pattern, out):
                failures.append("model 1, exact couplings: %s not reproduced" % label)
        if failures:
            print(out)

        run = run_quarn(quarn, lib, work, [
            "read pdb %s unknown=skip info=none" % pdb,
            "read rdc noisy.rdc info=none",
            "rdc svdfit",
            "print RESULTS ${result('RDC correlation 1')} ${result('RDC Q 1')} "
            "${result('RDC tensor magnitude 1')} ${result('RDC tensor rhombicity 1')}",
            "read pdb %s unknown=skip info=none" % pdb,
            "couplings make first=H second=HA value=1000 "
            "karpluscurve=6.4*cos(phi)**2-1.4*cos(phi)+1.9",
            "write cco karplus.cco"])
        table = rows(run.stdout)
        mine = []
        for k, model in enumerate(st, 1):
            vec = {num: v for num, _, v in nh_vectors(model)}
            mine.append(fit([vec[num] for num, _, _ in base], noisy))
            got = table.get(k)
            if got is None:
                failures.append("model %d: no report row" % k)
                continue
            m, r, c, qq = mine[-1]
            want = (m, r, c, 100 * qq)
            tol = (1e-3, 1e-3, 1e-3, 1e-3 * 100)
            for name, a, b, t in zip(("magnitude", "rhombicity", "correlation", "Q%"), got, want, tol):
                if abs(a - b) > t + 5e-4 * (100 if name == "Q%" else 1):
                    failures.append("model %d: %s %.4f, numpy %.4f" % (k, name, a, b))
        res = re.search(r"RESULTS (\S+) (\S+) (\S+) (\S+)", run.stdout)
        if not res:
            failures.append("no named results")
        else:
            means = np.mean(np.array(mine), axis=0)  # mag, rho, corr, q
            for name, a, b in (("correlation", res.group(1), means[2]), ("Q", res.group(2), means[3]),
                               ("magnitude", res.group(3), means[0]), ("rhombicity", res.group(4), means[1])):
                if abs(float(a) - b) > 1e-3:
                    failures.append("result %s %s, numpy %.6f" % (name, a, b))

        # Karplus couplings against the gemmi dihedral angles.
        try:
            lines = open(os.path.join(work, "karplus.cco")).read().split("\n")
        except OSError:
            lines = []
            failures.append("no coupling file written")
        stored = {}
        for line in lines:
            w = line.split()
            if len(w) >= 7 and w[2] == "H" and w[5] == "HA":
                stored[int(w[0])] = float(w[6])
        expect = {}
        for num, _, _ in base:
            vals = []
            for model in st:
                r = [x for ch in model for x in ch if x.seqid.num == num][0]
                at = [r.find_atom(n, "*") for n in ("H", "N", "CA", "HA")]
                if not all(at):
                    break
                phi = gemmi.calculate_dihedral(*[a.pos for a in at])
                c = math.cos(phi)
                vals.append(6.4 * c * c - 1.4 * c + 1.9)
            else:
                expect[num] = sum(vals) / len(vals)
        # The file has no H on the first residue (H1..H3): only the residues
        # with all four atoms in the file are compared.
        if not expect or set(expect) - set(stored):
            failures.append("no coupling for residues %s" % sorted(set(expect) - set(stored)))
        for num, v in expect.items():
            if num in stored and abs(stored[num] - v) > 0.01:
                failures.append("coupling of residue %d: %.3f, gemmi %.3f" % (num, stored[num], v))
        if failures:
            print(run.stdout[-3000:])
    for f in failures:
        print(f)
    print("%d models checked, %d failures" % (len(st), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
