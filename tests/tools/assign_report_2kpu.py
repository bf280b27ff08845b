#!/usr/bin/env python3
"""The report of assign with a structure bundle, recomputed from the
deposited bundle of 2kpu.

Usage: assign_report_2kpu.py QUARN LIBDIR DATADIR

150 proton pairs closer than 5 A in model 1 (shifts from the NEF file, at
least 0.1 ppm apart, no geminal or methyl partners) become a 2D NOESY
list whose assignments are the references; the list is read with the NEF
shifts and the 20 models, unassigned, calibrated ("peaks simplecal") and
assigned with violation=0.5 elasticity=0.8..1.5. From gemmi's coordinates
alone, for every listed possibility and peak:

  - the distance range dmin-dmax over the models (1 decimal);
  - the distance probability: the fraction of models within the peak's
    final limit plus 0.5 A;
  - the adapted limit from the old one: the stretch factor (1 when a pair
    is within the old limit in 80 % of the models, else the smallest of
    1.125, 1.25, 1.375, 1.5 that brings one above 80 %), moved halfway
    towards the largest distance of the good possibilities when that is
    shorter, clamped into upl_values 2.4..5.5;
  - "Violated in N structures by V A": the r^-6 sum over the used
    possibilities (all listed when none is used) against the limit;
  - the marks "*" and "!" exactly on the reference pair;
  - the proton table: the expected count of each proton among the 150
    shortest mean distances between protons with shifts, its peak and
    used counts from the listed possibilities, and no proton left out
    whose used count is below 0.3 of its expected count.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import itertools
import os
import random
import re
import sys
import tempfile

import numpy as np

from quarn_tools import model_atoms, real_data_args, run_quarn, show_failures

E1, E2, PROB, VIOL, UPL = 0.8, 1.5, 0.2, 0.5, (2.4, 5.5)


def shifts(path):
    """{(residue, proton): shift} of a prot file (protons with a shift)."""
    out = {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) >= 5 and w[3].startswith("H") and float(w[1]) < 900:
                out[(w[4], w[3])] = float(w[1])
    return out


def write_list(path, prot, bundle):
    """The synthetic list; returns {peak: reference pair}."""
    keys = [k for k in sorted(prot) if all(k in c for c in bundle)]
    pairs = []
    for a, b in itertools.combinations(keys, 2):
        if a[0] == b[0] and a[1][:-1] == b[1][:-1] and a[1][-1].isdigit():
            continue
        if abs(prot[a] - prot[b]) < 0.1:
            continue
        d = float(np.linalg.norm(bundle[0][a] - bundle[0][b]))
        if d < 5.0:
            pairs.append((a, b, d))
    random.Random(7).shuffle(pairs)
    refs = {}
    with open(path, "w") as f:
        f.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
        for i, (a, b, d) in enumerate(pairs[:150], 1):
            f.write("%6d %8.3f %8.3f 1 U %13.3E  0.000E+00 e 0  %s.%s %s.%s\n"
                    % (i, prot[a], prot[b], 1e6 * d ** -6, a[1], a[0], b[1], b[0]))
            refs[i] = (a, b)
    return refs


def check_peaks(out, refs, bundle, failures):
    """Checks every peak block; returns (peak count, row count, the listed
    atoms per non-diagonal peak and the used ones)."""
    dist = lambda a, b: [float(np.linalg.norm(c[a] - c[b])) for c in bundle]
    frac = lambda d, lim: sum(x <= lim for x in d) / len(d)
    npk = nrow = 0
    seen, used = [], []
    for block in re.split(r"\n *\n", out):
        m = re.search(r"Peak (\d+) from \S+ \([^;]*; ([\d.]+) A(?: (?:increased|decreased) from ([\d.]+) A)?\):", block)
        if not m:
            continue
        npk += 1
        n, U = int(m.group(1)), float(m.group(2))
        U0 = float(m.group(3)) if m.group(3) else U
        rows = re.findall(r"^    ([ *!]) (\S+) +\S+ +(\S+) ([+-]) (\S+) +\S+ +(\S+)  \S+ +\d+ +(\d+) +(\d+|-) +(?:\d+|-) +(\S+)",
                          block, re.M)
        info = []
        for mark, n1, r1, sign, n2, r2, pshift, pdist, rng in rows:
            a, b = (r1, n1), (r2, n2)
            d = dist(a, b)
            nrow += 1
            lo, hi = (float(x) for x in rng.split("-"))
            if abs(lo - min(d)) > 0.051 or abs(hi - max(d)) > 0.051:
                failures.append("peak %d %s-%s: range %s, gemmi %.2f-%.2f" % (n, a, b, rng, min(d), max(d)))
            near = any(abs(x - U - VIOL) < 0.006 for x in d)  # the limit is shown with 2 decimals
            if pdist != "-" and not near and abs(int(pdist) - 100 * frac(d, U + VIOL)) > 0.6:
                failures.append("peak %d %s-%s: Pdist %s, gemmi %.3f" % (n, a, b, pdist, frac(d, U + VIOL)))
            if (mark != " ") != ((a, b) == refs[n]) or (mark == "*") != (mark != " " and sign == "+"):
                failures.append("peak %d %s-%s: mark %r" % (n, a, b, mark))
            info.append((a, b, sign == "+", int(pshift) / 100, d))
        f = E2 + 1
        if any(frac(x[4], U0) >= 0.8 for x in info):
            f = 1.0
        else:
            for x in info:
                for k in range(1, 5):
                    t = 1 + k * 0.25 * (E2 - 1)
                    if frac(x[4], t * U0) > 0.8:
                        f = min(f, t)
                        break
        good = [max(x[4]) for x in info if PROB <= x[3] * frac(x[4], U0 + VIOL)]
        u = f if f <= E2 else 1.0
        if good and max(good) < U0:
            u = max(E1, (max(good) / U0 + 1) * 0.5)
        nu = max(UPL[0], min(UPL[1], u * U0))
        if abs(U0 - nu) < 0.01 * U0:
            nu = U0
        if abs(nu - U) > 0.011 * U:
            failures.append("peak %d: limit %.2f from %.2f, recomputed %.3f" % (n, U, U0, nu))
        v = re.search(r"Violated in (\d+) structures? by ([\d.]+) A", block)
        chosen = [x for x in info if x[2]] or info
        if v and chosen:
            vs = [max(0.0, sum(x[4][s] ** -6 for x in chosen) ** (-1 / 6) - U) for s in range(len(bundle))]
            count_ok = sum(x > 0 for x in vs) == int(v.group(1)) or any(0 < abs(x) < 0.01 for x in vs)
            # 0.005 for the rounding of the mean, as much again for that of the limit
            if not count_ok or abs(sum(vs) / len(vs) - float(v.group(2))) > 0.0105:
                failures.append("peak %d: %s, recomputed %d structures by %.3f"
                                % (n, v.group(0), sum(x > 0 for x in vs), sum(vs) / len(vs)))
        seen.append({y for x in info for y in x[:2]})
        used.append({y for x in info if x[2] for y in x[:2]})
    return npk, nrow, seen, used


def check_protons(out, prot, bundle, seen, used, failures):
    keys = sorted(prot)
    xyz = np.array([[c[k] if k in c else [np.nan] * 3 for k in keys] for c in bundle])
    mean = np.linalg.norm(xyz[:, :, None, :] - xyz[:, None, :, :], axis=-1).mean(0)
    iu = np.triu_indices(len(keys), 1)
    md = mean[iu]
    ok = ~np.isnan(md) & (md <= 8.0)
    order = np.argsort(md[ok], kind="stable")
    e = min(len(seen), len(order))
    expect = {}
    for i, j in zip(iu[0][ok][order][:e], iu[1][ok][order][:e]):
        for k in (keys[i], keys[j]):
            expect[k] = expect.get(k, 0) + 1
    m = re.search(r"Peak observation distance: ([\d.]+) A", out)
    if not m or abs(float(m.group(1)) - md[ok][order][e - 1]) > 0.006:
        failures.append("observation distance %s, recomputed %.3f" % (m and m.group(1), md[ok][order][e - 1]))
    table = re.findall(r"^    (\S+) +\S+ +(\S+) +([\d.]+) +(\d+) +(\d+) +(\d+)$", out, re.M)
    count = lambda sets, k: sum(k in s for s in sets)
    for name, res, shift, peaks, usedn, exp in table:
        k = (res, name)
        if (expect.get(k, 0), count(seen, k), count(used, k)) != (int(exp), int(peaks), int(usedn)):
            failures.append("proton %s %s: %s/%s/%s, recomputed %d/%d/%d" % (name, res, peaks, usedn, exp, count(seen, k),
                                                                        count(used, k), expect.get(k, 0)))
    listed = {(r, n) for n, r, *_ in table}
    for k in keys:
        if count(used, k) < 0.3 * expect.get(k, 0) and k not in listed:
            failures.append("proton %s %s missing from the table" % k[::-1])
    return len(table)


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    failures = []
    bundle = model_atoms(pdb, lambda chain, res: chain.name + str(res.seqid.num))
    with tempfile.TemporaryDirectory() as work:
        setup = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef,
                 "read pdb %s unknown=skip info=none" % pdb]
        run_quarn(quarn, lib, work, setup + ["write prot k.prot info=none"])
        prot = shifts(os.path.join(work, "k.prot"))
        refs = write_list(os.path.join(work, "syn.peaks"), prot, bundle)
        out = run_quarn(quarn, lib, work, setup + [
            "read peaks syn info=none", "tolerance := 0.02,0.02", "peaks unassign info=none",
            "peaks simplecal dref=3.8 info=none", "assign violation=0.5 elasticity=0.8..1.5"]).stdout
    npk, nrow, seen, used = check_peaks(out, refs, bundle, failures)
    if npk != len(refs):
        failures.append("%d peaks reported of %d" % (npk, len(refs)))
    adapted = len(re.findall(r"(?:increased|decreased) from", out))
    ntab = check_protons(out, prot, bundle, seen, used, failures)
    print("peaks %d, possibilities %d, limits adapted %d, proton table rows %d" % (npk, nrow, adapted, ntab))
    show_failures(failures, out)
    print("2kpu assignment report checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
