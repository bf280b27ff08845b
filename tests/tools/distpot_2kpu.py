#!/usr/bin/env python3
"""Distance potentials on the real data set 2kpu.

Usage: distpot_2kpu.py QUARN LIBDIR DATADIR

A distance-potential file is written here with one "#DIST" line for each
of the first 50 distance restraints of 2kpu.nef whose first assignment
joins two real atoms (names mapped as nef_to_upl.py maps them), and a
shared x grid from 1.5 to 12 A in steps of 0.1 A with y = 0. quarn reads it,
writes it and reads and writes it again; makes each of the 20 models of
2kpu.pdb the current structure in turn and adds its distances as a set
("distpot distadd fromstruct"); builds the curves ("distpot set
function=sum std=0.5", "distpot maketf") and writes them (tf.dpot) and the
sets (sets.dlst). Checked here:

  - the two written files of the first step are identical;
  - sets.dlst holds 20 sets of 50 distances that equal the model distances
    (gemmi) within 1e-6 A, and reads back with that count;
  - with only this term weighted, the target function of each model equals
    weight_distpot times the sum over the pairs of the natural cubic spline
    of tf.dpot at the pair's distance (1 outside the curve), computed here
    with numpy, within 1e-6 relative; a pair whose distance lies outside
    its curve adds exactly the weight;
  - the gradient of model 1 (its dihedral angles, as an angle file)
    agrees with finite differences within 1e-5
    relative (the best of the three forward differences of the gradient command and
    the extrapolation of the larger two to step 0);
  - dpotMax(k) equals the largest y value of pair k in tf.dpot.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import numpy as np

from nef_to_upl import map_atom, nef_loops, read_library
from quarn_tools import angle_gradient_failures, model_atoms, show_failures, real_data_args, run_quarn

WEIGHT = 2.5


def natural_spline(x, y, v):
    """Value at v of the natural cubic spline through (x, y), held at the
    end values outside the range."""
    n = len(x)
    if v <= x[0]:
        return y[0]
    if v >= x[-1]:
        return y[-1]
    # Tridiagonal system of the inner second derivatives.
    a = np.zeros((n, n))
    b = np.zeros(n)
    a[0, 0] = a[-1, -1] = 1.0
    for i in range(1, n - 1):
        a[i, i - 1] = (x[i] - x[i - 1]) / 6.0
        a[i, i] = (x[i + 1] - x[i - 1]) / 3.0
        a[i, i + 1] = (x[i + 1] - x[i]) / 6.0
        b[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])
    m = np.linalg.solve(a, b)
    j = int(np.searchsorted(x, v, side="right")) - 1
    h = x[j + 1] - x[j]
    p = (x[j + 1] - v) / h
    q = (v - x[j]) / h
    return p * y[j] + q * y[j + 1] + ((p ** 3 - p) * m[j] + (q ** 3 - q) * m[j + 1]) * h * h / 6.0


def read_dpot(path):
    """(pairs as (res1, atom1, res2, atom2), x, [y per pair]) of a file in
    the shared layout."""
    pairs, rows = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("#DIST"):
                w = line.split()
                pairs.append((w[1], w[3], w[4], w[6]))
            elif line.strip() and not line.startswith("#"):
                rows.append([float(t) for t in line.split()])
    table = np.array(rows)
    return pairs, table[:, 0], [table[:, k + 1] for k in range(len(pairs))]


def first_pairs(nef, library, count):
    rows = nef_loops(nef, "_nef_distance_restraint")
    seen, pairs = set(), []
    for r in rows:
        if r["restraint_id"] in seen:
            continue
        seen.add(r["restraint_id"])
        a1 = map_atom(r["atom_name_1"], r["residue_name_1"], library)
        a2 = map_atom(r["atom_name_2"], r["residue_name_2"], library)
        if a1 is None or a2 is None or a1.startswith("Q") or a2.startswith("Q"):
            continue
        pairs.append((r["sequence_code_1"], r["residue_name_1"], a1,
                      r["sequence_code_2"], r["residue_name_2"], a2))
        if len(pairs) == count:
            break
    return pairs


def model_distances(pdb, pairs):
    return np.array([[float(np.linalg.norm(atoms[(p[0], p[2])] - atoms[(p[3], p[5])])) for p in pairs]
                     for atoms in model_atoms(pdb)])


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    library = read_library(os.path.join(lib, "standard.lib"))
    pairs = first_pairs(nef, library, 50)
    dist = model_distances(pdb, pairs)
    failures = []
    if len(pairs) != 50 or dist.shape != (20, 50):
        print("pairs %d, distances %s" % (len(pairs), dist.shape))
        return 1
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "pairs.dpot"), "w") as f:
            for p in pairs:
                f.write("#DIST %s %s %s %s %s %s\n" % p)
            for k in range(106):
                f.write("%.1f" % (1.5 + 0.1 * k) + " 0.0" * len(pairs) + "\n")
        read = "read pdb %s structure=$k unknown=skip info=none" % pdb
        macro = [
            "digits := 15",
            "read pdb %s structure=1 unknown=skip info=none" % pdb,
            "read dpot pairs.dpot", "write dpot first.dpot",
            "read dpot first.dpot", "write dpot second.dpot",
            "do k 1 20", read, "distpot distadd fromstruct", "end do",
            "distpot set function=sum std=0.5", "distpot maketf",
            "write dpot tf.dpot", "write dlst sets.dlst", "read dlst sets.dlst",
            "weight_vdw := 0", "weight_distpot := %s" % WEIGHT,
            "do k 1 20", read, "print \"tf $k $tfcalc\"", "end do",
            "do k 1 50", "print \"max $k ${dpotMax($k)}\"", "end do",
            "k := 1", read, "write ang m1.ang", "read ang m1.ang", "weight_distpot := 100000", "gradient",
            "weight_distpot := %s" % WEIGHT,
            "read dpot short.dpot maketf", "print \"outside $tfcalc\""]
        p = pairs[0]
        with open(os.path.join(work, "short.dpot"), "w") as f:
            f.write("#DIST %s %s %s %s %s %s\n0.5 1.0\n0.6 0.0\n0.7 1.0\n" % p)
        run = run_quarn(quarn, lib, work, macro)
        out = run.stdout
        try:
            with open(os.path.join(work, "first.dpot")) as f:
                first = f.read()
            with open(os.path.join(work, "second.dpot")) as f:
                second = f.read()
            _, x, ys = read_dpot(os.path.join(work, "tf.dpot"))
            with open(os.path.join(work, "sets.dlst")) as f:
                numbers = [float(t) for line in f if not line.startswith("#") for t in line.split()]
        except (OSError, ValueError, IndexError) as e:
            print(out + run.stderr)
            print("quarn did not write the files: %s" % e)
            return 1
        if first != second or first.count("#DIST") != 50:
            failures.append("write, read, write changed the distance-potential file")
        if len(numbers) != 20 * 50 or np.max(np.abs(np.array(numbers).reshape(20, 50) - dist)) > 1e-6:
            failures.append("sets.dlst does not hold the 20 sets of model distances")
        if "Distance list file \"sets.dlst\" read, 20 value sets for 50 distances read." not in out:
            failures.append("sets.dlst was not read back")
        tf = {int(m.group(1)): float(m.group(2)) for m in re.finditer(r"^\s*tf (\d+) (\S+)", out, re.M)}
        for k in range(1, 21):
            want = 0.0
            for i in range(50):
                d = dist[k - 1, i]
                want += 1.0 if d < x[0] or d > x[-1] else natural_spline(x, ys[i], d)
            want *= WEIGHT
            got = tf.get(k)
            if got is None or abs(got - want) > 1e-6 * max(abs(want), 1e-12):
                failures.append("model %d: target function %s, spline sum %.10g" % (k, got, want))
        maxima = {int(m.group(1)): float(m.group(2)) for m in re.finditer(r"^\s*max (\d+) (\S+)", out, re.M)}
        for i in range(50):
            if abs(maxima.get(i + 1, -1.0) - float(np.max(ys[i]))) > 1e-9:
                failures.append("dpotMax(%d) = %s, file %s" % (i + 1, maxima.get(i + 1), np.max(ys[i])))
        outside = re.search(r"^\s*outside (\S+)", out, re.M)
        if outside is None or float(outside.group(1)) != WEIGHT:
            failures.append("a distance outside its curve gives %s, not the weight" %
                            (outside.group(1) if outside else None))
        # Gradient lines: name, residue, number, analytic, then three pairs
        # of difference and discrepancy.
        lines = [l.split() for l in out.splitlines()]
        grad = [w for w in lines if len(w) == 10 and w[0] in ("PHI", "PSI") or
                len(w) == 10 and re.fullmatch(r"[A-Z0-9]+", w[0]) and w[1].isalpha() and w[2].isdigit()]
        failures += angle_gradient_failures(grad)[1]
    if show_failures(failures, out):
        return 1
    print("50 pairs, 20 models: files, energies, gradient and curve maxima agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
