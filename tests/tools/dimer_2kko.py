#!/usr/bin/env python3
"""The real symmetric homodimer 2kko: a structure calculation from its
deposited restraints, with the multimer restraints, checked independently.

Usage: dimer_2kko.py QUARN LIBDIR DATADIR [--structures N] [--keep M]
       [--steps S] [--nproc P] [--seed K] [--weight-ide W] [--weight-sym W]
       [--max-conformers C] [--max-precision P] [--keep-dir DIR]
       dimer_2kko.py QUARN LIBDIR DATADIR --bundle PDB   (checks a bundle)

quarn reads DATADIR/real/2kko/2kko.nef (two chains of 108 residues, 2614
distance restraints of which 126 join the chains, 336 dihedral
restraints; the chains are joined by linker residues, not bonded), runs
"molecules define *", "molecules identity" and "molecules symdist" on the
CA atoms with the weights given, and the protocol macro calc. The bundle
is checked with gemmi and numpy; over the residues whose PHI and PSI have
an order parameter of at least 0.9 in chain A of the bundle:

  - the molecules: linker residues between the chains, and define finds
    two molecules of 108 residues;
  - symmetry: each conformer superimposed onto itself with the chains
    swapped gives below 1.0 A backbone RMSD, and the mean structures of
    chain A and chain B agree within 1.0 A;
  - precision: the backbone RMSD of the conformers to their mean dimer at
    most P (default 2.0 A);
  - restraints (r^-6 sums over the atom pairs of a NEF restraint, chains
    named): no upper limit violated by more than 0.5 A in more than C
    conformers (default 3), for the limits within a chain and for those
    between the chains;
  - covalent geometry (covalent_check.py): every heavy-atom bond within
    0.05 A and bond angle within 5 degrees of the standard table, proline
    rings closed, proline PHI -100 to -40 degrees.

It prints the target functions, precision, the symmetry figures and the
violations. There are no deposited coordinates, so the accuracy is not
judged. CI runs it at a reduced size; scripts/dimer_2kko.sh runs the full
size (docs/PERFORMANCE.md has both figures). A conformer that calc left
out is a failure. Exit status 0 when every check holds, 1 otherwise.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
from collections import defaultdict

import gemmi
import numpy as np

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from bundle_compare import beside, kabsch, mean_structure, rmsd, well_defined  # noqa: E402
from covalent_check import check as covalent_check  # noqa: E402
from dimer_2kpu import CHAINS, backbone, fail, read_bundle  # noqa: E402
from nef_upl_violations import model_violations, nef_upper_limits  # noqa: E402
from quarn_tools import left_out, run_quarn, unexplained_errors  # noqa: E402

RESIDUES = 108


def check_bundle(path, nef, data, lib, max_conformers, max_precision, failures):
    """The checks of the bundle file path (see the module text)."""
    bundle = read_bundle(path)
    good = well_defined([m["A"] for m in bundle], 0.9)
    good = [i for i in good if all(i in m[c] for m in bundle for c in CHAINS)]
    print("%d conformers; %d residues well defined in chain A" % (len(bundle), len(good)))
    if len(good) < 10:
        fail("fewer than 10 well-defined residues", failures)
        return
    worst = 0.0
    for k, m in enumerate(bundle, 1):
        x, y = backbone(m, "AB", good), backbone(m, "BA", good)
        s = rmsd(kabsch(x, y), y)
        worst = max(worst, s)
        if s >= 1.0:
            fail("conformer %d is not symmetric: %.2f A with the chains swapped" % (k, s), failures)
    print("symmetry: at most %.2f A between a conformer and itself with the chains swapped" % worst)
    per_chain = {c: mean_structure([backbone(m, c, good) for m in bundle]) for c in CHAINS}
    means = {c: per_chain[c][0] for c in CHAINS}
    chains = rmsd(kabsch(means["A"], means["B"]), means["B"])
    print("chains: %.2f A between the mean structures of chain A and chain B" % chains)
    if chains > 1.0:
        fail("the mean chains differ by %.2f A" % chains, failures)
    # The chains of a symmetric dimer may come out in either order: each
    # conformer in the order that fits the first one better.
    first = backbone(bundle[0], "AB", good)
    ordered = [min((backbone(m, o, good) for o in ("AB", "BA")), key=lambda y: rmsd(kabsch(y, first), first))
               for m in bundle]
    mean, fitted = mean_structure(ordered)
    precision = np.mean([rmsd(f, mean) for f in fitted])
    print("precision: %.2f A (dimer), %.2f A (chain A)"
          % (precision, np.mean([rmsd(f, means["A"]) for f in per_chain["A"][1]])))
    if precision > max_precision:
        fail("precision %s A above %.2f A" % (beside(precision, max_precision), max_precision), failures)

    restraints = nef_upper_limits(nef, chains=True)
    kind_of = {key: "between" if any(p[0][0] != p[2][0] for p in pairs) else "within"
               for key, (_, pairs) in restraints.items()}
    st = gemmi.read_structure(path)
    count = defaultdict(int)
    largest = {"within": 0.0, "between": 0.0}
    for model in st:
        for key, v in model_violations(model, restraints, chains=True).items():
            largest[kind_of[key]] = max(largest[kind_of[key]], v)
            if v > 0.5:
                count[key] += 1
    for kind in ("within", "between"):
        keys = [k for k in restraints if kind_of[k] == kind]
        over = [k for k in keys if count[k] > 0]
        most = max((count[k] for k in keys), default=0)
        print("limits %s the chains: %d; violated by more than 0.5 A in some conformer: %d, "
              "in at most %d of %d conformers; largest violation %.2f A"
              % (kind, len(keys), len(over), most, len(st), largest[kind]))
        if most > max_conformers:
            fail("a limit %s the chains is violated by more than 0.5 A in %d conformers" % (kind, most), failures)
    if not covalent_check(path, data, library=os.path.join(lib, "standard.lib"), label="dimer"):
        fail("covalent geometry of the bundle", failures)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--structures", type=int, default=20)
    ap.add_argument("--keep", type=int, default=10)
    ap.add_argument("--steps", type=int, default=15000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--weight-ide", default="1.0")
    ap.add_argument("--weight-sym", default="0.05")
    ap.add_argument("--max-conformers", type=int, default=3,
                    help="conformers in which one limit may be violated by more than 0.5 A")
    ap.add_argument("--max-precision", type=float, default=2.0, help="largest precision of the dimer (A)")
    ap.add_argument("--nproc", type=int, default=min(os.cpu_count() or 1, 3))
    ap.add_argument("--keep-dir", metavar="DIR", help="copy the bundle and the output to DIR")
    ap.add_argument("--bundle", metavar="PDB", help="check this bundle instead of calculating one")
    args = ap.parse_args()
    quarn, lib, data = (os.path.abspath(p) for p in (args.quarn, args.lib, args.data))
    nef = os.path.join(data, "real", "2kko", "2kko.nef")
    if not os.path.exists(nef):
        print("data missing: " + nef)
        return 1
    failures = []
    if args.bundle:
        check_bundle(args.bundle, nef, data, lib, args.max_conformers, args.max_precision, failures)
        print("FAILED" if failures else "All checks passed.")
        return 1 if failures else 0
    with tempfile.TemporaryDirectory() as work:
        run = run_quarn(quarn, lib, work, [
            "echo := off",
            "nproc = %d" % args.nproc,
            "read nef %s unknown=warning" % nef,
            "molecules define *",
            "weight_ide = %s" % args.weight_ide,
            "weight_sym = %s" % args.weight_sym,
            "molecules identity",
            "molecules symdist first=CA second=CA",
            "calc structures=%d keep=%d steps=%d seed=%d name=dimer"
            % (args.structures, args.keep, args.steps, args.seed),
        ])
        log = run.stdout + run.stderr
        if args.keep_dir:
            os.makedirs(args.keep_dir, exist_ok=True)
            with open(os.path.join(args.keep_dir, "calc.log"), "w") as f:
                f.write(log)
            if os.path.exists(os.path.join(work, "dimer.pdb")):
                shutil.copy(os.path.join(work, "dimer.pdb"), args.keep_dir)
        if run.returncode != 0 or unexplained_errors(log):
            print(log)
            return 1
        for line in left_out(log):
            fail(line.replace("*** WARNING: ", ""), failures)
        m = re.search(r"Chain breaks\s*:\s*(\d+) \((\d+) linker residues\)", log)
        if not m or m.group(1) != "1":
            fail("no linker residues between the chains", failures)
        if ("Molecule 1: residues A1..A%d" % RESIDUES not in log
                or "Molecule 2: residues B1..B%d" % RESIDUES not in log):
            fail("molecules not found between the linkers", failures)
        for line in log.splitlines():
            if re.search(r"restraints? created|^Bundle of|^ +\d+: [-0-9.e+]+ \(conformer", line):
                print(line.strip())
        check_bundle(os.path.join(work, "dimer.pdb"), nef, data, lib, args.max_conformers, args.max_precision,
                     failures)
    print("FAILED" if failures else "All checks passed.")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
