#!/usr/bin/env python3
"""Dipolar couplings of the real data set 2l9r on a calculated bundle.

Usage: rdc_2l9r.py QUARN LIBDIR DATADIR

quarn calculates a short bundle (10 conformers, best 5 kept, 3000 steps)
from the distance, hydrogen-bond and dihedral restraints of 2l9r.nef with
weight_rdc = 0, then fits the two RDC lists (36 and 37 N-H couplings,
tensor residues 76 and 82 left out of the molecule, so the tensors are fitted
by SVD) with "rdc svdfit". Checked:

  - per conformer and list, magnitude, rhombicity, correlation and Q equal
    an independent fit here (numpy lstsq on rows y^2-x^2, z^2-x^2, 2xy,
    2xz, 2yz of the bundle's N-H vectors read by gemmi, with the fourth
    decimals of the B-factor column; eigh; Pearson), to 1e-3;
  - with linkers and the tensor residues 76 and 82 appended to the
    sequence and the best conformer read alone, "rdc svdfit savetensor"
    followed by "rdc statistics" (tensors now from the tensor atoms the
    fit placed) gives the same Q, magnitude and rhombicity to 1e-6.

  - on the reference bundle of 2l9r (backbone N, CA, C only), whose amide
    H atoms have no coordinates, "rdc svdfit" fits nothing and says so for
    both tensors, and "structures list" judges no coupling; after "atoms attach selection=H all" the fit of every
    conformer equals the independent one on the attached bundle, to 1e-3.

Q, magnitude and rhombicity of the bundle are printed beside the values
of the NEF file (13.28 Hz, 0.252; -1.255 Hz, 0.336).

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from quarn_tools import run_quarn, real_data_args
from rdc_2kpu import fit

NEF_TENSORS = {1: (13.28, 0.252), 2: (-1.255, 0.336)}


def report(text):
    """{tensor: {structure: (magnitude, rhombicity, correlation, Q%)}}."""
    out = {}
    for block in re.split(r"RDC statistics \(tensor ", text)[1:]:
        t = int(block.split()[0])
        rows = {}
        for m in re.finditer(r"^\s*(\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$",
                             block, re.M):
            rows[int(m.group(1))] = tuple(float(m.group(k)) for k in range(2, 6))
        out[t] = rows
    return out


def position(atom):
    """Coordinates with the fourth decimals quarn keeps in the B-factor
    column (sign bits x, y, z times 10 plus the three digits d.dd)."""
    n = int(round(atom.b_iso * 100))
    sign, digits = n // 1000, (n // 100 % 10, n // 10 % 10, n % 10)
    return np.array([c + (-1 if sign >> k & 1 else 1) * digits[k] * 1e-4
                     for k, c in enumerate(atom.pos.tolist())])


def compare_fits(st, t, rs, table, label, failures):
    """The independent fit of tensor t's couplings rs in every model of st,
    held against quarn's report rows (table); a row missing or a figure
    apart is added to failures, prefixed by label. The fits are returned."""
    mine = []
    for k, model in enumerate(st, 1):
        res = {r.seqid.num: r for ch in model for r in ch}
        vec = []
        for r1, a1, r2, a2, _ in rs:
            p = position(res[r2].find_atom(a2, "*")) - position(res[r1].find_atom(a1, "*"))
            vec.append(p / np.linalg.norm(p))
        mine.append(fit(vec, np.array([r[4] for r in rs])))
        got = table.get(t, {}).get(k)
        if got is None:
            failures.append("%stensor %d, conformer %d: no report row" % (label, t, k))
            continue
        m, rho, c, q = mine[-1]
        for name, a, b, tol in zip(("magnitude", "rhombicity", "correlation", "Q%"), got,
                                   (m, rho, c, 100 * q), (1e-3, 1e-3, 1e-3, 0.1)):
            if abs(a - b) > tol:
                failures.append("%stensor %d, conformer %d: %s %.4f, numpy %.4f" % (label, t, k, name, a, b))
    return mine


def results(text, tag):
    m = re.search(tag + r" (.*)", text)
    return [float(x) for x in m.group(1).split()] if m else None


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef", "2l9r-reference.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, reference) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        # The protein alone: reading the whole file would add the tensor residues.
        run_quarn(quarn, lib, work, ["read nef %s take=nef_molecular_system info=none" % nef, "write seq l9r info=none"])
        run = run_quarn(quarn, lib, work, [
            "echo := off", "nproc = 1", "read seq l9r",
            "read nef %s skip=nef_molecular_system unknown=skip info=none" % nef,
            "weight_rdc = 0",
            "calc structures=10 keep=5 steps=3000 name=bundle",
            "write rdc couplings.rdc info=none",
            "rdc svdfit"])
        table = report(run.stdout)
        try:
            st = gemmi.read_structure(os.path.join(work, "bundle.pdb"))
            lines = [l.split() for l in open(os.path.join(work, "couplings.rdc")) if not l.startswith("#")]
        except (OSError, RuntimeError):
            print(run.stdout[-3000:])
            print("no bundle or coupling file written")
            return 1
        restraints = {}
        for w in lines:
            if len(w) >= 11:
                restraints.setdefault(int(w[9]), []).append(
                    (int(w[0].lstrip("A")), w[2], int(w[3].lstrip("A")), w[5], float(w[6]) / float(w[10])))
        if sorted(len(v) for v in restraints.values()) != [36, 37]:
            failures.append("RDC lists of %s couplings" % [len(v) for v in restraints.values()])
        for t, rs in sorted(restraints.items()):
            mine = compare_fits(st, t, rs, table, "", failures)
            mean = np.mean(np.array(mine), axis=0)
            print("list %d: Q %.1f %%, magnitude %.3f Hz, rhombicity %.3f (NEF: %.3f Hz, %.3f)"
                  % (t, 100 * mean[3], mean[0], mean[1], *NEF_TENSORS[t]))

        # Tensor residues in the sequence: tensor mode reproduces the fit.
        seq = open(os.path.join(work, "l9r.seq")).read().rstrip("\n").split("\n")
        seq += ["LL", "LL", "LL", "LL", "LL", "LL", "TEN 76", "LL", "LL", "LL", "LL", "LL", "TEN 82"]
        with open(os.path.join(work, "tensors.seq"), "w") as f:
            f.write("\n".join(seq) + "\n")
        best = gemmi.Structure()
        best.add_model(st[0])
        best.setup_entities()
        best.write_pdb(os.path.join(work, "best.pdb"))
        keys = " ".join("${result('RDC %s %d')}" % (name, t) for t in (1, 2)
                        for name in ("Q", "tensor magnitude", "tensor rhombicity"))
        run = run_quarn(quarn, lib, work, [
            "digits = 12", "read seq tensors.seq",
            "read pdb best.pdb rigid unknown=skip info=none",
            "read nef %s skip=nef_molecular_system unknown=skip info=none" % nef,
            "rdc svdfit savetensor", "print SVDRESULTS " + keys,
            "rdc statistics", "print TENRESULTS " + keys])
        svd, ten = results(run.stdout, "SVDRESULTS"), results(run.stdout, "TENRESULTS")
        if not svd or not ten or len(svd) != 6 or len(ten) != 6:
            print(run.stdout[-3000:])
            failures.append("no results of svdfit and statistics with tensor residues")
        else:
            for k, (a, b) in enumerate(zip(svd, ten)):
                if abs(a - b) > 1e-6:
                    failures.append("tensor mode differs from the fit: value %d %.9f, %.9f" % (k + 1, b, a))
            if "by SVD fit" in run.stdout.split("TENRESULTS")[0].split("rdc statistics")[-1]:
                failures.append("statistics did not use the tensor atoms")

        # The reference bundle without amide H: no coupling can be judged
        # until the H atoms are attached.
        run = run_quarn(quarn, lib, work, [
            "read nef %s info=none" % nef,
            "read pdb %s unknown=skip info=none" % reference,
            "rdc svdfit", "structures list", "print ATTACH",
            "atoms attach selection=H all info=none",
            "rdc svdfit",
            "structures select *", "write pdb attached.pdb all info=none"])
        before, _, after = run.stdout.partition("ATTACH")
        for t in (1, 2):
            if "No selected residual dipolar coupling of tensor %d has atom coordinates." % t not in before:
                failures.append("reference bundle without H: no warning for tensor %d" % t)
        if "RDC statistics" in before:
            failures.append("reference bundle without H: couplings without coordinates fitted")
        # Conformer rows of the structure list: van der Waals, torsion-angle
        # and RDC columns; no coupling is judged a violation.
        rows = [l.split() for l in before.splitlines() if re.match(r"^\s+\d+\s+\S+(\s+-?\d+\.?\d*){9}\s*$", l)]
        if len(rows) != 10 or any(int(r[8]) != 0 for r in rows):
            failures.append("reference bundle without H: RDC violations in the structure list %s"
                            % [r[8] for r in rows])
        table = report(after)
        try:
            st = gemmi.read_structure(os.path.join(work, "attached.pdb"))
        except (OSError, RuntimeError):
            print(run.stdout[-3000:])
            st = []
            failures.append("no attached reference bundle written")
        for t, rs in sorted(restraints.items()):
            mine = compare_fits(st, t, rs, table, "reference, ", failures)
            if mine:
                mean = np.mean(np.array(mine), axis=0)
                print("reference bundle, list %d: Q %.1f %%, magnitude %.3f Hz, rhombicity %.3f"
                      % (t, 100 * mean[3], mean[0], mean[1]))
    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
