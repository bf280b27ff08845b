#!/usr/bin/env python3
"""The structures command on the deposited 2kpu bundle against independent
computations (gemmi reads the bundle, numpy superimposes).

Usage: structures_2kpu.py QUARN LIBDIR DATADIR

- structures violate significant=1: per structure the torsion-angle column
  (violations above cut_aco, rms over the 66 restraints, largest); with
  cut_aco=0.1 per listed torsion-angle restraint its count, mean and largest
  violation, from the NEF dihedral restraints measured on the models;
- with cut_upl=0.05, every listed upper limit between two single atoms,
  and every such limit violated above 0.05 A in some model, against the
  r^-6 distances of nef_upl_violations.py (count, mean, largest);
- structures list prints one row per conformer and the "Cut" row; after
  structures sort the targets ascend and keep their values;
- structures mean over N, CA and C of the residues that bundle_compare.py
  calls well defined prints the one-pass mean RMSD.
"""
import math
import os
import re
import sys
import tempfile

import gemmi

import bundle_compare
import nef_upl_violations as upl
from quarn_tools import real_data_args, run_quarn

TOL = 0.0051  # values printed with two decimals


def nef_dihedrals(path):
    """[(angle name, residue, [(res, atom) x 4], lower, upper)] in degrees."""
    out, tags, in_loop = [], [], False
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "loop_":
                tags, in_loop = [], True
            elif in_loop and w[0].startswith("_nef_dihedral_restraint."):
                tags.append(w[0].split(".", 1)[1])
            elif in_loop and w[0] == "stop_":
                in_loop = False
            elif in_loop and tags and len(w) == len(tags) and not w[0].startswith("_"):
                row = dict(zip(tags, w))
                atoms = [(int(row["sequence_code_%d" % k]), row["atom_name_%d" % k])
                         for k in range(1, 5)]
                out.append((row["name"], atoms[2][0] if row["name"] == "PSI" else atoms[1][0],
                            atoms, float(row["lower_limit"]), float(row["upper_limit"])))
    return out


def angle_violation(x, lo, hi):
    """Distance in degrees of angle x from the interval lo..hi (circular)."""
    def inside(a):
        return (a - lo) % 360.0 <= (hi - lo) % 360.0
    if inside(x):
        return 0.0
    return min((lo - x) % 360.0, (x - hi) % 360.0)


def dihedral_deg(model_atoms, atoms):
    pos = []
    for r, n in atoms:
        hit = [p for name, p in model_atoms.get(r, []) if name == n]
        if not hit:
            return None
        pos.append(hit[0])
    return math.degrees(gemmi.calculate_dihedral(*pos))


def table(lines, start):
    """Header labels and structure rows {number: [fields]} of the statistics
    table that starts after line index start."""
    i = next(k for k in range(start, len(lines)) if "str   target" in lines[k])
    labels = [lab for lab in ("upper limits", "lower limits", "van der Waals", "torsion angles")
              if lab in lines[i]]
    labels.sort(key=lines[i].index)
    rows, k = {}, i + 2
    while k < len(lines) and re.match(r"^\s+\d+\s+\S+", lines[k]):
        w = lines[k].split()
        rows[int(w[0])] = w
        k += 1
    return labels, rows, k


def atom(descriptor):
    """(residue number, name) of a 14-character atom or angle descriptor."""
    return int(re.sub(r"^\D+", "", descriptor[6:].split()[-1])), descriptor[:5].strip()


def close(a, b, tol=TOL):
    return abs(a - b) <= tol


def main():
    args = real_data_args(sys.argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    st = gemmi.read_structure(pdb)
    models = [upl.model_atoms(m) for m in st]
    ns = len(models)
    errors = []

    # Independent figures.
    dihedrals = nef_dihedrals(nef)
    aviol = [[angle_violation(dihedral_deg(m, a), lo, hi) for (_, _, a, lo, hi) in dihedrals]
             for m in models]
    restraints = upl.nef_upper_limits(nef)
    uviol = upl.violations(restraints, st)
    single = {key: pairs[0] for key, (_, pairs) in restraints.items() if upl.single_atom(pairs)}
    ref = bundle_compare.models(pdb)
    good = bundle_compare.well_defined(ref, 0.9)
    rmsd = bundle_compare.one_pass_mean_rmsd([bundle_compare.coords(m, good) for m in ref])

    with tempfile.TemporaryDirectory() as work:
        res = ":" + ",".join("A%d" % i for i in good)
        p = run_quarn(quarn, lib, work, [
            "read nef %s" % nef, "read pdb %s unknown=skip" % pdb,
            "structures violate significant=1",
            "cut_upl = 0.05", "cut_aco = 0.1", "structures violate significant=1",
            "structures list", "structures sort", "structures list",
            'atoms select "N %s + CA %s + C %s"' % (res, res, res), "structures mean"])
    lines = p.stdout.splitlines()
    if p.returncode != 0:
        print(p.stdout[-3000:], p.stderr[-3000:])
        return 1

    # Torsion-angle column of the first table.
    labels, rows, end = table(lines, 0)
    col = labels.index("torsion angles")
    if len(rows) != ns:
        errors.append("table rows: %d, expected %d" % (len(rows), ns))
    for s in range(1, ns + 1):
        g = rows[s][2 + 3 * col: 5 + 3 * col]
        v = aviol[s - 1]
        want = (sum(x > 5.0 for x in v), math.sqrt(sum(x * x for x in v) / len(v)), max(v))
        if int(g[0]) != want[0] or not close(float(g[1]), want[1], 0.0006) or \
                not close(float(g[2]), want[2]):
            errors.append("structure %d torsion angles %s, expected %d %.3f %.2f" % ((s, g) + want))

    # Upper limits between single atoms with cut_upl = 0.05, torsion
    # angles with cut_aco = 0.1.
    labels, rows, end = table(lines, end)
    listed, listed_angles = {}, 0
    k = end
    while k < len(lines) and "violated angle restraint" not in lines[k]:
        line = lines[k]
        k += 1
        m = re.match(r"^\s*Upper (.{14}) - (.{14})\s*([\d.]+)\s+(\d+)\s+([\d.]+)\s+([\d.]+)", line)
        if m:
            a, b = atom(m.group(1)), atom(m.group(2))
            listed[(frozenset([a, b]), round(float(m.group(3)), 2))] = (
                int(m.group(4)), float(m.group(5)), float(m.group(6)))
            continue
        m = re.match(r"^\s*Angle (.{14})\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(\d+)\s+([\d.]+)\s+([\d.]+)",
                     line)
        if not m:
            continue
        listed_angles += 1
        res, name = atom(m.group(1))
        j = next(j for j, d in enumerate(dihedrals) if d[0] == name and d[1] == res)
        v = [aviol[s][j] for s in range(ns)]
        want = (sum(x > 0.1 for x in v), sum(v) / ns, max(v))
        got = (int(m.group(4)), float(m.group(5)), float(m.group(6)))
        if got[0] != want[0] or not close(got[1], want[1]) or not close(got[2], want[2]):
            errors.append("angle %s %d: %s, expected %s" % (name, res, got, want))
    expect_listed = sum(1 for j in range(len(dihedrals)) if any(aviol[s][j] > 0.1 for s in range(ns)))
    if listed_angles != expect_listed:
        errors.append("listed angle restraints %d, expected %d" % (listed_angles, expect_listed))
    checked = 0
    for key, (r1, n1, r2, n2) in single.items():
        v = [max(uviol[s].get(key, 0.0), 0.0) for s in range(ns)]
        want = (sum(x > 0.05 for x in v), sum(v) / ns, max(v))
        lk = (frozenset([(r1, n1), (r2, n2)]), round(restraints[key][0], 2))
        if want[0] == 0:
            continue
        checked += 1
        got = listed.get(lk)
        if got is None:
            errors.append("upper limit %s not listed, expected %s" % (sorted(lk[0]), want))
        elif got[0] != want[0] or not close(got[1], want[1]) or not close(got[2], want[2]):
            errors.append("upper limit %s: %s, expected %s" % (sorted(lk[0]), got, want))

    # list, sort, list.
    labels, before, end = table(lines, end)
    if len(before) != ns or not any(l.strip().startswith("Cut") for l in lines[end:end + 8]):
        errors.append("structures list: %d rows or no Cut row" % len(before))
    labels, after, end = table(lines, end)
    t0 = sorted(float(r[1]) for r in before.values())
    t1 = [float(after[s][1]) for s in sorted(after)]
    if t1 != sorted(t1) or t1 != t0:
        errors.append("sorted targets %s, before %s" % (t1, t0))

    m = next((re.search(r"RMSD ([\d.]+) A", l) for l in lines if "Mean structure calculated" in l),
             None)
    if m is None or not close(float(m.group(1)), rmsd):
        errors.append("mean RMSD %s, expected %.2f" % (m and m.group(1), rmsd))

    print("torsion-angle restraints: %d, listed %d; single-atom upper limits above 0.05 A: %d; "
          "mean RMSD over %d residues %.2f A" % (len(dihedrals), listed_angles, checked, len(good),
                                                 rmsd))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
