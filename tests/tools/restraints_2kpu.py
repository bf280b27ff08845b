#!/usr/bin/env python3
"""Restraint analysis and hydrogen-bond restraints on the real data set 2kpu.

Usage: restraints_2kpu.py QUARN LIBDIR DATADIR

quarn reads the 20 models of 2kpu.pdb and the distance restraints of
2kpu.nef, and runs "distances stat", "distances calculate" (backbone H
and HA atoms, mean distance up to 5 A) and "distances hbond ambiguous"
(written as hbond.upl). Checked against values computed here:

  - the totals of stat: the NEF distance restraints (upper and lower
    limits) by sequence separation (0, 1, 2..5, 6 and more);
  - every line of calculate: mean, minimum and maximum of the distance of
    the two atoms over the models as gemmi reads them, within 0.01 A, and
    the number of pairs;
  - the hydrogen bonds between backbone H and O at least 3 residues
    apart: those of a numpy search with H...O <= 3.5 A, N-H...O >= 90
    degrees and C=O...H >= 75 degrees in at least 15 of the 20 models;
  - "distances short distance=4.0": no bound between two real atoms is
    exceeded by more than 0.1 A in any model (the deposited covalent
    geometry differs slightly from the library's); methyl protons are left
    out, their rotation not being a free torsion angle, and so are the
    protons of proline rings, whose pucker is fixed;
  - "peaks create structures=20 distance=4.0" (one calibration constant
    for all atoms): one peak per ordered pair of protons with shifts (NEF
    names mapped to the library as nef_to_upl.py does) within 4.0 A in
    every model (atoms whose NEF names give one stem both as "x"/"y" and
    numbered are left out); "peaks calibrate" of that list: each bound is the larger
    of 2.4 and the mean distance over the models, within 0.01 A.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import collections
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from nef_to_upl import map_atom, nef_loops, read_library  # noqa: E402
from quarn_tools import model_atoms, real_data_args, run_quarn, upl_restraints  # noqa: E402

# One assigned peak, so that simplecal can give list 1 its calibration
# constant before the simulated list replaces it.
ONE_PEAK = """# Number of dimensions 2
#SPECTRUM NOESY H1 H2
      1    4.250    8.300 1 U   1.000E+05  0.000E+00 e 0  HA.A10  H.A11
"""


def nef_rows(path):
    """(sequence_code_1, sequence_code_2) of every distance restraint of the
    rows: once for each limit a row gives (a lower limit beside the upper
    one is a restraint of its own)."""
    rows, tags, in_loop = [], [], False
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "loop_":
                tags, in_loop = [], True
            elif in_loop and w[0].startswith("_"):
                tags.append(w[0])
            elif in_loop and w[0] == "stop_":
                in_loop = False
            elif in_loop and tags and tags[0].startswith("_nef_distance_restraint.") \
                    and len(w) == len(tags):
                row = dict(zip((t.split(".", 1)[1] for t in tags), w))
                limits = sum(1 for k in ("lower_limit", "upper_limit") if row.get(k, ".") != ".")
                rows += [(int(row["sequence_code_1"]), int(row["sequence_code_2"]))] * limits
    return rows


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    failures = []
    models = model_atoms(pdb, lambda chain, res: res.seqid.num)
    with tempfile.TemporaryDirectory() as work:
        macro = [
            "read pdb %s unknown=skip info=none" % pdb,
            "read nef %s skip=nef_molecular_system info=none" % nef,
            "distances stat",
            'distances calculate first="H HA" second="H HA" distance=0..5.0',
            "distances hbond ambiguous",
            "write upl hbond.upl info=none",
            "distances short distance=4.0",
            "write upl short.upl info=none",
            'read nef %s take="nef_chemical_shift_list" info=none' % nef,
            "read peaks one.peaks info=none",
            "peaks simplecal constant=1.0E6",
            "peaks create structures=20 distance=4.0",
            "peaks calibrate",
            "write upl created.upl info=none"]
        with open(os.path.join(work, "one.peaks"), "w") as f:
            f.write(ONE_PEAK)
        out = run_quarn(quarn, lib, work, macro).stdout

        # stat totals.
        m = re.search(r"Total +(\d+) +(\d+) +(\d+) +(\d+)", out)
        counts = [0, 0, 0, 0]
        for a, b in nef_rows(nef):
            s = abs(a - b)
            counts[0 if s == 0 else 1 if s == 1 else 2 if s <= 5 else 3] += 1
        got = [int(v) for v in m.groups()] if m else None
        if got != counts:
            failures.append("stat totals: quarn %s, NEF rows %s" % (got, counts))

        # calculate.
        want = {}
        names = [k for k in models[0] if k[1] in ("H", "HA")]
        for i, p in enumerate(names):
            for q in names[i + 1:]:
                d = np.array([np.linalg.norm(x[p] - x[q]) for x in models])
                if d.mean() <= 5.0:
                    want[frozenset([p, q])] = (d.mean(), d.min(), d.max())
        line = re.compile(r"^ +(\S+) +\S+ +(-?\d+) +- (\S+) +\S+ +(-?\d+) +(\d+\.\d\d) \+/- *\d+\.\d\d"
                          r"  \( *(\d+\.\d\d) \.\.\. *(\d+\.\d\d)\)", re.M)
        listed = 0
        for g in line.finditer(out):
            listed += 1
            key = frozenset([(int(g.group(2)), g.group(1)), (int(g.group(4)), g.group(3))])
            w = want.get(key)
            vals = [float(g.group(k)) for k in (5, 6, 7)]
            if w is None or any(abs(a - b) > 0.01 for a, b in zip(vals, w)):
                failures.append("calculate %s: quarn %s, numpy %s" % (sorted(key), vals, w))
        if listed != len(want):
            failures.append("calculate: quarn %d pairs, numpy %d" % (listed, len(want)))

        # Hydrogen bonds.
        found = set()
        for group, bound in upl_restraints(os.path.join(work, "hbond.upl"))[0]:
            if abs(bound - 2.0) > 1e-6:
                continue
            for pair in group:
                (r1, a1), (r2, a2) = sorted(pair)
                if {a1, a2} == {"H", "O"} and abs(int(r1) - int(r2)) >= 3:
                    h = (int(r1), a1) if a1 == "H" else (int(r2), a2)
                    o = (int(r2), a2) if a1 == "H" else (int(r1), a1)
                    found.add((h[0], o[0]))
        expect = set()
        residues = sorted({k[0] for k in models[0]})
        for i in residues:
            for j in residues:
                if abs(i - j) < 3 or (i, "H") not in models[0] or (j, "O") not in models[0]:
                    continue
                n = 0
                for x in models:
                    h, nn, o, c = x[(i, "H")], x[(i, "N")], x[(j, "O")], x[(j, "C")]
                    ho = o - h
                    if np.linalg.norm(ho) > 3.5:
                        continue
                    a1 = np.degrees(np.arccos(np.dot(nn - h, ho) / np.linalg.norm(nn - h) / np.linalg.norm(ho)))
                    a2 = np.degrees(np.arccos(np.dot(c - o, h - o) / np.linalg.norm(c - o) / np.linalg.norm(h - o)))
                    if a1 >= 90.0 and a2 >= 75.0:
                        n += 1
                if n >= 15:
                    expect.add((i, j))
        if found != expect:
            failures.append("hbond: only quarn %s, only numpy %s" % (sorted(found - expect),
                                                                     sorted(expect - found)))
        if not expect:
            failures.append("no hydrogen bond found by numpy")

        # Short covalent distances: no bound exceeded by more than 0.1 A.
        # Methyl (and NH3) protons are left out: their rotation is no free
        # torsion angle, so their bounds hold the orientation of the
        # current structure, which the models do not share.
        # The same holds for the protons of proline rings (fixed pucker).
        methyl = {(r, n) for (r, n) in models[0] if n.startswith("H") and n[-1] in "123"
                  and all((r, n[:-1] + k) in models[0] for k in "123")}
        methyl |= {(res.seqid.num, a.name) for res in gemmi.read_structure(pdb)[0][0] if res.name == "PRO"
                   for a in res if a.name.startswith("H")}
        short = 0
        for r1, a1, r2, a2, bound in upl_restraints(os.path.join(work, "short.upl"))[1]:
            if a1.startswith("Q") or a2.startswith("Q"):
                continue
            p, q = (int(r1), a1), (int(r2), a2)
            if p not in models[0] or q not in models[0] or p in methyl or q in methyl:
                continue
            short += 1
            d = max(np.linalg.norm(x[p] - x[q]) for x in models)
            if d > bound + 0.1 or bound > 4.0:
                failures.append("short %s - %s: bound %.2f, largest distance %.3f" % (p, q, bound, d))
        if short < 1000:
            failures.append("only %d short distances checked" % short)

        # Simulated peaks: every ordered pair of protons with shifts within
        # 4.0 A in all models; calibrated, the bound is the mean distance.
        library = read_library(os.path.join(lib, "standard.lib"))
        # The stems given both as "x"/"y" and numbered (MET HE1, HEx, HEy)
        # are left out: which atoms they mean is not defined.
        rows = nef_loops(nef, "_nef_chemical_shift")
        given = {(r["sequence_code"], r["atom_name"]) for r in rows}
        unclear = {(int(seq), n[:-1]) for seq, n in given if n[-1:] in ("x", "y") and any(
            (seq, n[:-1] + k) in given for k in "123")}
        protons = set()
        for r in rows:
            name = map_atom(r["atom_name"], r["residue_name"], library)
            if name and name.startswith("H"):
                protons.add((int(r["sequence_code"]), name))
        protons = sorted(p for p in protons if p in models[0])
        xyz = np.array([[x[p] for p in protons] for x in models])
        d = np.linalg.norm(xyz[:, :, None, :] - xyz[:, None, :, :], axis=3)
        close = np.all(d <= 4.0, axis=0)
        np.fill_diagonal(close, False)
        mean = d.mean(axis=0)
        clear = [(p[0], p[1][:-1]) not in unclear for p in protons]
        # Unordered pairs with their number of peaks (2: both orientations).
        want = collections.Counter(frozenset([protons[i], protons[j]])
                                   for i, j in zip(*np.nonzero(close)) if clear[i] and clear[j])
        index = {p: k for k, p in enumerate(protons)}
        made = collections.Counter()
        lines = upl_restraints(os.path.join(work, "created.upl"))[1]
        for r1, a1, r2, a2, bound in lines:
            p, q = (int(r1), a1), (int(r2), a2)
            if (p[0], a1[:-1]) in unclear or (q[0], a2[:-1]) in unclear:
                continue
            made[frozenset([p, q])] += 1
            i, j = index.get(p), index.get(q)
            if i is not None and j is not None and \
                    abs(bound - max(float(np.float32(2.4)), mean[i, j])) > 0.01:
                failures.append("calibrated %s - %s: quarn %.2f, numpy mean %.3f" % (
                    p, q, bound, mean[i, j]))
        m = re.search(r"(\d+) peaks created\.", out)
        if not m or int(m.group(1)) != len(lines):
            failures.append("peaks create: %s peaks, %d restraints" % (m and m.group(1), len(lines)))
        if made != want:
            failures.append("peaks create: only quarn %s, only numpy %s" % (
                list((made - want).items())[:5], list((want - made).items())[:5]))
        if sum(want.values()) < 1000:
            failures.append("only %d simulated peaks" % len(want))
    for f in failures[:20]:
        print(f)
    print("2kpu restraint checks (%d pairs, %d hydrogen bonds, %d short distances, %d peaks): %s"
          % (listed, len(expect), short, sum(want.values()), "FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
