#!/usr/bin/env python3
"""Full-matrix spin diffusion of model 1 of 2kpu against numpy.

Usage: enoe_spindiff_2kpu.py QUARN LIBDIR DATADIR

quarn reads 2kpu.pdb and 2kpu.nef, selects structure 1, writes it
(model1.pdb), sets the correlation time 5 ns and runs "enoe spindiff
mode=3" and "enoe twospin mode=3" at 600 MHz for the mixing times 0.02 ...
0.1 s, then "enoe spdcorr opt=1 time=0.02" and prints spindiffcorr of 50
proton pairs. From model1.pdb (read with gemmi) this script builds the
relaxation matrix of the same non-labile protons (no relaxation inside a
three-proton group), exponentiates it by eigen-decomposition and forms the
two-spin build-up of each pair from its 2x2 matrix. Checked:

  - spindiffcorr(i, j, k) equals numpy's two-spin / full-matrix ratio to
    1e-8 relative for the 50 pairs and each of the five time points;
  - the "all" count of each distance window of the statistics equals the
    number of proton pairs (outside one methyl group) in that window;
  - on a peak list of all proton pairs within 6 A, "enoe values mode=1
    tpt=k" after the full-matrix run gives every volume equal to numpy's
    exp(-R t) element, and "enoe values mode=2 tpt=k" after the two-spin
    run equals the exponential of each pair's 2x2 matrix, both to 1e-8
    relative where the value exceeds 1e-6.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from check_coordinates import restore_pdb
from enoe_2kpu import K, TAUC, TIMES, nonlabile_protons, specdens
from quarn_tools import real_data_args, run_quarn


def expm2(a, b, s, t):
    """Off-diagonal element of exp(-t [[a, s], [s, b]]) (eigen-decomposition)."""
    w, v = np.linalg.eigh(np.array([[a, s], [s, b]]))
    return float(((v * np.exp(-w * t)) @ v.T)[0, 1])


def with_model(pdb):
    """The path of a copy of pdb that begins with a MODEL record."""
    with open(pdb) as f:
        text = f.read()
    out = pdb + ".model"
    with open(out, "w") as f:
        f.write(text if "\nMODEL" in text else "MODEL        1\n" + text)
    return out


def relaxation(xyz, groups):
    """Distances (infinite on the diagonal), same-group mask, cross- and
    auto-relaxation rates and the eigenvalues and eigenvectors of the full
    relaxation matrix of protons at xyz (A); protons of one group (key not
    None) do not relax each other."""
    xyz = np.array(xyz)
    d = np.linalg.norm(xyz[:, None, :] - xyz[None, :, :], axis=2)
    np.fill_diagonal(d, np.inf)
    same = np.array([[a is not None and a == b for b in groups] for a in groups])
    f = np.where(same, 0.0, K / (d * 1e-10) ** 6)
    j0, j1, j2 = specdens(0), specdens(1), specdens(2)
    sigma = f * (6 * j2 - j0)
    rho = (f * (j0 + 3 * j1 + 6 * j2)).sum(axis=1)
    r = sigma.copy()
    np.fill_diagonal(r, rho)
    w, v = np.linalg.eigh(r)
    return d, same, sigma, rho, w, v


def protons(pdb):
    """[(residue number, atom name, xyz, key of its three-proton group or
    None)]; the coordinates with the extra digits of the file."""
    model = gemmi.read_structure(pdb)[0]
    # One structure is written without a MODEL record.
    exact = restore_pdb(with_model(pdb))[1]
    out = []
    for chain, res, h, c, n in nonlabile_protons(model):
        group = (res.seqid.num, c.name) if n == 3 else None
        out.append((res.seqid.num, h.name, exact[(chain.name, res.seqid.num, h.name)], group))
    return out


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    times = ",".join("%g" % t for t in TIMES)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        setup = ["read pdb %s unknown=skip info=none" % pdb,
                 "read nef %s skip=nef_molecular_system info=none" % nef,
                 "structures select 1", "write pdb model1.pdb"]
        run_quarn(quarn, lib, work, setup)
        spins = protons(os.path.join(work, "model1.pdb"))
        n = len(spins)
        d, same, sigma, rho, w, v = relaxation([s[2] for s in spins], [s[3] for s in spins])
        full = [(v * np.exp(-w * t)) @ v.T for t in TIMES]
        # 50 pairs spread over 2 to 6 A.
        cand = [(i, j) for i in range(n) for j in range(i + 1, n) if 2.0 < d[i, j] < 6.0 and not same[i, j]]
        pairs = cand[:: max(1, len(cand) // 50)][:50]
        prints = []
        for p, (i, j) in enumerate(pairs):
            a, b = spins[i], spins[j]
            calls = " ".join("$spindiffcorr(iatom('%s %d'),iatom('%s %d'),%d)" % (a[1], a[0], b[1], b[0], k)
                             for k in range(1, len(TIMES) + 1))
            prints.append('print "pair %d %s"' % (p, calls))
        # Peak list of every proton pair within 6 A.
        near = [(i, j) for i in range(n) for j in range(i + 1, n) if d[i, j] < 6.0]
        lines = ["# Number of dimensions 2", "#SPECTRUM NOESY H1 H2"]
        for e, (i, j) in enumerate(near, 1):
            lines.append("%7d %8.3f %8.3f 1 U %s  0.000E+00 e 0  %s.%d  %s.%d" % (
                e, 4.0, 4.0, "1.0000000E+00", spins[i][1], spins[i][0], spins[j][1], spins[j][0]))
        with open(os.path.join(work, "near.peaks"), "w") as f:
            f.write("\n".join(lines) + "\n")

        def volumes(mode):
            out = []
            for k in range(1, len(TIMES) + 1):
                out += ["enoe values mode=%d tpt=%d" % (mode, k),
                        "do e 1 npeaks", '  print "vol %d %d $e $vol(e)"' % (mode, k), "end do"]
            return out
        run = run_quarn(quarn, lib, work, setup + [
            "read peaks near.peaks info=none", "digits := 15",
            "atoms set tauc=%g info=none" % TAUC,
            "enoe spindiff b0field=600 mode=3 time=%s" % times] + volumes(1) + [
            "enoe twospin b0field=600 mode=3 time=%s" % times] + volumes(2) + [
            "enoe spdcorr opt=1 time=%g" % TIMES[0]] + prints)
        vols = {}
        for m in re.finditer(r"^\s*vol (\d) (\d) (\d+) (\S+)\s*$", run.stdout, re.M):
            vols[(int(m.group(1)), int(m.group(2)), int(m.group(3)))] = float(m.group(4))
        compared = 0
        for k, t in enumerate(TIMES, 1):
            for e, (i, j) in enumerate(near, 1):
                two = expm2(rho[i], rho[j], sigma[i, j], t)
                for mode, want in ((1, full[k - 1][i, j]), (2, two)):
                    got_v = vols.get((mode, k, e))
                    if abs(want) <= 1e-6 and got_v is not None and abs(got_v - want) <= 1e-6:
                        continue
                    compared += 1
                    if got_v is None or abs(got_v - want) > 1e-8 * abs(want):
                        failures.append("values mode=%d tpt=%d peak %d (%s %d - %s %d): quarn %s, numpy %r" % (
                            mode, k, e, spins[i][1], spins[i][0], spins[j][1], spins[j][0], got_v, want))
        got = {int(m.group(1)): [float(x) for x in m.group(2).split()]
               for m in re.finditer(r"^\s*pair (\d+) (.*)$", run.stdout, re.M)}
        for p, (i, j) in enumerate(pairs):
            want = []
            for k, t in enumerate(TIMES):
                want.append(expm2(rho[i], rho[j], sigma[i, j], t) / full[k][i, j])
            values = got.get(p)
            if values is None or len(values) != len(want) or \
                    any(abs(x - y) > 1e-8 * abs(y) for x, y in zip(values, want)):
                failures.append("pair %s %d - %s %d: quarn %s, numpy %s" % (
                    spins[i][1], spins[i][0], spins[j][1], spins[j][0], values, want))
        counts = [int(m.group(1)) for m in re.finditer(r"^\s+all\s+(\d+)", run.stdout, re.M)]
        upper = np.triu(np.ones((n, n), dtype=bool), 1) & ~same
        want_counts = [int(((d > u - 1.0) & (d <= u) & upper).sum()) for u in (6.0, 5.0, 4.0)]
        if counts != want_counts:
            failures.append("window counts %s, expected %s" % (counts, want_counts))
        print("%d protons, %d pairs checked, window counts %s, %d volumes of %d peaks compared" % (
            n, len(got), counts, compared, len(near)))
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
