#!/usr/bin/env python3
"""The hydrophobic-contact and solvent-exposure terms on the real data set 2kpu.

Usage: contacts_2kpu.py QUARN LIBDIR DATADIR

quarn reads model 1 of 2kpu.pdb (unknown=skip) with one weight set before
the molecule is built and weight_vdw = 0. Checked here:

  - hydrophobic term: the atom count of "hydphopot" equals the count of
    ALA, VAL, CYS, PRO, LEU, ILE, MET, TRP and PHE residues carrying their
    table atom; tfcalc equals an independent numpy computation (1e-9
    relative); "hydphopot write" gives a file that gemmi reads as n pairs
    (2n ATOM and n CONECT records), each pair at least 3 residues apart,
    at most 11.5 A long, with the B-factor equal to the pair's distance
    (0.01 A), and n equals the numpy count;
  - "hbpot" (make with all atoms) reports the donor and acceptor counts
    of the library's H-bond classes (as the H-bond check derives them);
  - exposure term: tfcalc equals a numpy computation (glycines by the
    centre of HA2 and HA3), and "sasa show" lists, line by line, the same
    penalised representatives (position, residue, neighbour count,
    penalty and hydrophobicity, to the 4 printed decimals) and the same
    number of exposed hydrophobic residues;
  - with the molecule in torsion-angle form (model 1 written and read as
    an angle file), the gradient of each of the two terms alone agrees
    with the forward differences of the gradient command (within 1e-5
    relative, or the discrepancy shrinks linearly with the step); the
    weights are raised so that the printed 4 decimals resolve it.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data,
2 for wrong arguments.
"""
import math
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from hbond_2kpu import molecule, read_library, read_model1
from quarn_tools import angle_gradient_failures, real_data_args, run_quarn

TABLE = {"ALA": "CB", "VAL": "CB", "CYS": "SG", "PRO": "CG", "LEU": "CG", "ILE": "CD1",
         "MET": "CE", "TRP": "CE2", "PHE": "CZ"}
HYDRO = {"ALA": 0.41, "CYS": 0.49, "ILE": 0.99, "LEU": 0.97, "MET": 0.74, "PHE": 1.00,
         "THR": 0.13, "TRP": 0.97, "TYR": 0.63, "VAL": 0.76}
MAXC = float(np.float32(11.4))


def residues(pdb):
    """[(number, name)] of model 1 in order."""
    seen = []
    for line in open(pdb):
        if line.startswith("ENDMDL"):
            break
        if line.startswith("ATOM"):
            key = (int(line[22:26]), line[17:20].strip())
            if not seen or seen[-1] != key:
                seen.append(key)
    return seen


def hydrophobic(res, xyz):
    atoms = [(r, xyz[(r, TABLE[n])]) for r, n in res if n in TABLE and (r, TABLE[n]) in xyz]
    s = np.zeros(len(atoms))
    pairs = []
    for i in range(len(atoms)):
        for k in range(i + 1, len(atoms)):
            d = float(np.linalg.norm(atoms[i][1] - atoms[k][1]))
            if d * d < 144.0 and d <= 11.5 and abs(atoms[i][0] - atoms[k][0]) >= 3:
                pairs.append((atoms[i][0], atoms[k][0], d))
                s[i] += d ** -10
                s[k] += d ** -10
    e = 0.0
    for v in s:
        e += 1.0
        if v > 0.0:
            r = v ** -0.1
            e -= 1.0 if r <= 4.0 else (0.0 if r >= 9.5 else (math.cos((r - 4.0) * math.pi / 5.5) + 1.0) / 2.0)
    return len(atoms), e / len(atoms), pairs


def exposure(res, xyz):
    reps = []
    for r, n in res[1:-1]:
        if n == "GLY":
            if (r, "HA2") in xyz and (r, "HA3") in xyz:
                reps.append((n, r, (xyz[(r, "HA2")] + xyz[(r, "HA3")]) / 2.0))
        elif (r, "CB") in xyz:
            reps.append((n, r, xyz[(r, "CB")]))
    count = np.zeros(len(reps))
    for j in range(len(reps)):
        for k in range(j + 1, len(reps)):
            d = float(np.linalg.norm(reps[j][2] - reps[k][2]))
            w = 1.0 if d <= 4.0 else (0.0 if d >= MAXC else (math.cos((d - 4.0) * math.pi / (MAXC - 4.0)) + 1.0) / 2.0)
            count[j] += w
            count[k] += w
    # (position, residue name, number, count, penalty, hydrophobicity) of
    # every penalised representative.
    listed = [(j + 1, n, r, c, (c - 6.0) ** 2, HYDRO[n]) for j, ((n, r, _), c) in enumerate(zip(reps, count))
              if HYDRO.get(n, 0.0) > 0.0 and c < 6.0]
    return sum(x[4] for x in listed), listed


def sasa_lines(out):
    """(position, residue name, number, count, penalty, hydrophobicity) of
    each "fcn sasa" line: A, I8, 2F8.4, 1X, residue name (5) and number
    (10) side by side, F8.4."""
    rows = []
    for line in out.splitlines():
        line = line.lstrip()
        if line.startswith("fcn sasa"):
            rows.append((int(line[8:16]), line[33:38].strip(), int(line[38:48]), float(line[16:24]),
                         float(line[24:32]), float(line[48:56])))
    return rows


def gradient_lines(out):
    """Word lists of the gradient command's angle lines."""
    lines = [w.split() for w in out.splitlines()]
    return [w for w in lines if len(w) == 10 and re.fullmatch(r"[A-Z0-9]+", w[0]) and
            w[1].isalnum() and w[2].isdigit()]


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (pdb,) = args
    res = residues(pdb)
    xyz = read_model1(pdb)
    failures = []
    natoms, ehyd, pairs = hydrophobic(res, xyz)
    esasa, exposed = exposure(res, xyz)
    read = "read pdb %s structure=1 unknown=skip info=none" % pdb
    with tempfile.TemporaryDirectory() as work:
        out = run_quarn(quarn, lib, work, [
            "digits := 15", "weight_vdw := 0", "weight_hydrophobic := 1", read,
            "print \"tf $tfcalc\"", "hydphopot", "hydphopot write"]).stdout
        m = re.search(r"^\s*tf (\S+)", out, re.M)
        got = float(m.group(1)) if m else None
        if got is None or abs(got - ehyd) > 1e-9 * abs(ehyd):
            failures.append("hydrophobic tfcalc %s, numpy %.15g" % (got, ehyd))
        if "hydrophobic potential set for %d residues." % natoms not in out:
            failures.append("hydphopot count differs from %d" % natoms)
        path = os.path.join(work, "hydpho.pdb")
        lines = open(path).read().splitlines() if os.path.exists(path) else []
        natom = sum(1 for x in lines if x.startswith("ATOM"))
        ncon = sum(1 for x in lines if x.startswith("CONECT"))
        st = gemmi.read_structure(path) if lines else None
        got_atoms = [a for r in st[0]["A"] for a in r] if st else []
        if ncon != len(pairs) or natom != 2 * ncon or len(got_atoms) != natom:
            failures.append("hydpho.pdb: %d ATOM, %d CONECT, gemmi %d atoms; numpy %d pairs" %
                            (natom, ncon, len(got_atoms), len(pairs)))
        # gemmi groups the records by residue; the pairs are taken in file order.
        recs = [(int(x[22:26]), np.array([float(x[30:38]), float(x[38:46]), float(x[46:54])]), float(x[60:66]))
                for x in lines if x.startswith("ATOM")]
        for p in range(min(ncon, len(recs) // 2)):
            (ra, pa, ba), (rb, pb, _) = recs[2 * p], recs[2 * p + 1]
            d = float(np.linalg.norm(pa - pb))
            if abs(ba - d) > 0.01 or d > 11.5 + 1e-3 or abs(ra - rb) < 3:
                failures.append("pair %d: B %g, distance %g" % (p + 1, ba, d))
        out = run_quarn(quarn, lib, work, [
            "digits := 15", "weight_vdw := 0", "weight_sasa := 1", read,
            "print \"tf $tfcalc\"", "sasa show"]).stdout
        m = re.search(r"^\s*tf (\S+)", out, re.M)
        got = float(m.group(1)) if m else None
        if got is None or abs(got - esasa) > 1e-9 * max(abs(esasa), 1e-9):
            failures.append("exposure tfcalc %s, numpy %.15g" % (got, esasa))
        m = re.search(r"^(\d+) hydrophobic residues exposed", out, re.M)
        if not m or int(m.group(1)) != len(exposed):
            failures.append("sasa show: %s exposed, numpy %d" % (m.group(1) if m else None, len(exposed)))
        shown = sasa_lines(out)
        if len(shown) != len(exposed):
            failures.append("sasa show: %d lines, numpy %d penalised residues" % (len(shown), len(exposed)))
        for got_row, want_row in zip(shown, exposed):
            if got_row[:3] != want_row[:3] or any(abs(g - w) > 0.5e-4 + 1e-9 * abs(w)
                                                  for g, w in zip(got_row[3:], want_row[3:])):
                failures.append("sasa show: %s, numpy %s" % (got_row, want_row))
        # The gradients in torsion-angle form, one term at a time.
        for weight, scale in (("weight_hydrophobic", 10000), ("weight_sasa", 100)):
            out = run_quarn(quarn, lib, work, [
                "weight_vdw := 0", "%s := %d" % (weight, scale), read, "write ang m1.ang", "read ang m1.ang",
                "gradient"]).stdout
            grad = gradient_lines(out)
            largest, more = angle_gradient_failures(grad)
            failures += ["%s: %s" % (weight, f) for f in more]
            print("%s: gradient of %d angles, largest derivative %g" % (weight, len(grad), largest))
        out = run_quarn(quarn, lib, work, [
            "weight_hbond := 1", read, "hbpot", "write seq m1.seq"]).stdout
        seq = [line.split()[:2] for line in open(os.path.join(work, "m1.seq"))
               if line.strip() and not line.startswith("#")]
    classes, entries = read_library(os.path.join(lib, "standard.lib"))
    _, _, donors, acceptors = molecule(seq, classes, entries, xyz)
    want = "H-bond potential set for %d donors and %d acceptors." % (len(donors), len(acceptors))
    if want not in out:
        failures.append("hbpot: expected %r" % want)
    print("%d donors, %d acceptors" % (len(donors), len(acceptors)))
    print("%d hydrophobic atoms, %d contacts, term %.12g; exposure %.12g with %d exposed residues" %
          (natoms, len(pairs), ehyd, esasa, len(exposed)))
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
