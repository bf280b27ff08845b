#!/usr/bin/env python3
"""A symmetric homodimer of the real protein 2kpu: multimer restraints,
structure calculation and molecule order in the bundle.

Usage: dimer_2kpu.py QUARN LIBDIR DATADIR [--structures N] [--keep M] [--steps S]
       dimer_2kpu.py QUARN LIBDIR DATADIR --nef-only PATH   (the NEF file only)

The script makes a two-chain NEF file: chains A and B with the 96 residues
of 2kpu.nef (Pro 82 cis, as calc_2kpu.sh explains), the 841 distance and
66 dihedral restraints of 2kpu.nef for each chain, and intermolecular
upper limits (d + 1 A for each H-H pair between the chains closer than
5 A) of a C2 dimer that it builds from model 1 of 2kpu.pdb: the copy is
turned by 180 degrees about an axis moved out from the centre until the
closest heavy atoms of the two copies are 3.5 to 4.5 A apart (of 48 trial
axes the one with the largest interface). quarn reads
the file (the chains are joined by linker residues, not bonded), and runs
"molecules define *", "identity", "symdist" (CA atoms), "gradient" on a
random start and the protocol macro calc. Checked here with gemmi and numpy
(the items marked * only with --quality):

  - "read nef" puts linker residues between the chains, and define finds
    two molecules of 96 residues;
  - gradient: the analytic gradient agrees with the finite differences
    (largest discrepancy of the smallest step below 0.1, shrinking with
    the step);
  * each chain of the bundle's mean structure agrees with the mean of the
    deposited 2kpu bundle within 2.0 A backbone RMSD over its well-defined
    residues;
  * the bundle's mean dimer agrees with the C2 model within 2.5 A;
  * each conformer superimposed onto itself with the chains swapped gives
    below 1.0 A (symmetric arrangement);
  * no intermolecular upper limit is violated by more than 0.5 A;
  * the covalent geometry of the bundle (covalent_check.py, printed in
    both runs): every heavy-atom bond within 0.05 A and bond angle within
    5 degrees of its mean in the deposited 2kpu bundle (either chain; the
    standard table for what the bundle lacks), proline rings closed,
    proline PHI -100 to -40 degrees;
  - the chains of every second conformer are swapped in a copy of the
    bundle; after reading it back, "molecules sort base=1" over the
    backbone atoms N, CA and C gives every conformer the molecule order
    that the one-to-one matching of least summed per-molecule backbone
    RMSD to conformer 1 asks for (computed here), and afterwards chain A
    of every conformer fits chain A of conformer 1 at least as well
    (summed over both molecules) as chain B does. Matchings closer than
    1e-6 A count as either.

The protocol sets weight_ide = 1.0 and weight_sym = 0.05 (--weight-ide,
--weight-sym; --calc-weight-sym gives the calculation its own weight_sym
after the gradient check). The CI run is short (4 conformers of 500 steps,
all kept, without --quality): it checks the reading, the restraints, the
gradient and the molecule order. scripts/dimer_2kpu.sh runs the full size
(20 conformers, best 5, 15000 steps, weight_sym = 1.0 in the calculation)
with --quality; see docs/PERFORMANCE.md for its last figures.
A conformer that calc left out is a failure.
Exit status 0 when everything agrees, 1 otherwise.
"""
import argparse
import math
import os
import re
import shutil
import sys
import tempfile

import gemmi
import numpy as np

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from bundle_compare import kabsch, mean_structure, rmsd, well_defined  # noqa: E402
from bundle_compare import models as deposited_models  # noqa: E402
from covalent_check import check as covalent_check  # noqa: E402
from nef_to_upl import map_atom, nef_loops, read_library  # noqa: E402
from quarn_tools import left_out, run_quarn, unexplained_errors  # noqa: E402

BACKBONE = ("N", "CA", "C")
CHAINS = ("A", "B")


def c2_dimer(chain, n=24):
    """The C2 partner of the chain (name -> xyz per residue) and the closest
    heavy-atom distance: of trial two-fold axes through the centre moved out
    until the closest heavy atoms of the two copies are 3.5..4.5 A apart,
    the one with the most H-H pairs below 5 A between the copies."""
    heavy = np.array([p for r in chain.values() for n, p in r.items() if not n.startswith("H")])
    hydrogens = np.array([p for r in chain.values() for n, p in r.items() if n.startswith("H")])
    centre = heavy.mean(axis=0)

    def turned(x, axis, out, d):
        p = centre + d * out
        v = x - p
        return p + 2.0 * np.outer(v @ axis, axis) - v  # 180 degrees about the line

    def sq_dist(x, y):
        return (x * x).sum(1)[:, None] + (y * y).sum(1)[None] - 2.0 * x @ y.T

    def closest(axis, out, d):
        return math.sqrt(max(sq_dist(turned(heavy, axis, out, d), heavy).min(), 0.0))

    best = None
    for k in range(n):  # directions of the shift on a Fibonacci sphere
        z = 1.0 - (2.0 * k + 1.0) / n
        t = math.pi * (3.0 - math.sqrt(5.0)) * k
        out = np.array([math.sqrt(1 - z * z) * math.cos(t), math.sqrt(1 - z * z) * math.sin(t), z])
        helper = np.array([1.0, 0.0, 0.0]) if abs(out[0]) < 0.9 else np.array([0.0, 1.0, 0.0])
        first = np.cross(out, helper)
        first /= np.linalg.norm(first)
        for axis in (first, np.cross(out, first)):
            lo, hi = 0.0, 60.0
            for _ in range(10):
                mid = 0.5 * (lo + hi)
                if closest(axis, out, mid) < 4.0:
                    lo = mid
                else:
                    hi = mid
            c = closest(axis, out, hi)
            if not 3.5 <= c <= 4.5:
                continue
            h = turned(hydrogens, axis, out, hi)
            pairs = int(np.sum(sq_dist(h, hydrogens) < 25.0))
            if best is None or pairs > best[0]:
                best = (pairs, axis, out, hi, c)
    if best is None:
        raise SystemExit("no C2 arrangement with closest heavy atoms 3.5..4.5 A")
    _, axis, out, d, c = best
    partner = {i: {n: turned(p[None], axis, out, d)[0] for n, p in r.items()} for i, r in chain.items()}
    return partner, c


def loop_text(category, keys, rows):
    lines = ["   loop_"] + ["      _%s.%s" % (category, k) for k in keys] + [""]
    lines += ["      " + " ".join(r[k] for k in keys) for r in rows]
    return lines + ["   stop_"]


def frame(category, name, lines):
    return (["save_%s" % name, "   _%s.sf_category %s" % (category, category),
             "   _%s.sf_framecode %s" % (category, name)] + lines + ["save_", ""])


def dimer_nef(nef, inter, path):
    """Writes the two-chain NEF file; returns the number of rows per chain."""
    seq = nef_loops(nef, "_nef_sequence")
    rows = []
    for c in CHAINS:
        for r in seq:
            own = "cPRO" if r["sequence_code"] == "82" else "."
            rows.append({"chain_code": c, "sequence_code": r["sequence_code"],
                         "residue_name": r["residue_name"], "linking": r["linking"],
                         "quarn_residue_name": own})
    out = ["data_dimer", ""]
    out += frame("nef_nmr_meta_data", "nef_nmr_meta_data", ["   _nef_nmr_meta_data.format_version 0.91"])
    out += frame("nef_molecular_system", "nef_molecular_system",
                 loop_text("nef_sequence", ["chain_code", "sequence_code", "residue_name", "linking",
                                            "quarn_residue_name"], rows))
    counts = {}
    for cat, ncodes in (("nef_distance_restraint", 2), ("nef_dihedral_restraint", 4)):
        src = nef_loops(nef, "_" + cat)
        keys = list(src[0].keys())
        top = max(int(r["restraint_id"]) for r in src)
        rows = []
        for k, c in enumerate(CHAINS):
            for r in src:
                r = dict(r)
                for i in range(1, ncodes + 1):
                    r["chain_code_%d" % i] = c
                r["restraint_id"] = str(int(r["restraint_id"]) + k * top)
                r["index"] = str(len(rows) + 1)
                rows.append(r)
        counts[cat] = len(src)
        out += frame(cat + "_list", cat + "_list_" + cat.split("_")[1],
                     loop_text(cat, keys, rows))
    keys = ["index", "restraint_id", "chain_code_1", "sequence_code_1", "residue_name_1", "atom_name_1",
            "chain_code_2", "sequence_code_2", "residue_name_2", "atom_name_2", "upper_limit"]
    rows = [dict(zip(keys, [str(i), str(i), "A", str(r1), n1, a1, "B", str(r2), n2, a2, "%.2f" % u]))
            for i, (r1, n1, a1, r2, n2, a2, u) in enumerate(inter, 1)]
    out += frame("nef_distance_restraint_list", "nef_distance_restraint_list_inter",
                 loop_text("nef_distance_restraint", keys, rows))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return counts


def read_bundle(path):
    """[{chain: {residue: {atom: xyz}}}] of the models, linkers left out."""
    st = gemmi.read_structure(path)
    out = []
    for model in st:
        m = {c: {} for c in CHAINS}
        for ch in model:
            if ch.name not in m:
                continue
            for r in ch:
                if r.name != "LL":
                    m[ch.name][r.seqid.num] = {a.name: np.array(a.pos.tolist()) for a in r}
        out.append(m)
    return out


def backbone(model, chains, residues):
    return np.array([model[c][i][a] for c in chains for i in residues for a in BACKBONE])


def fail(msg, failures):
    print("FAIL: " + msg)
    failures.append(msg)


def both_chains(pdb, work):
    """A copy of the deposited bundle whose chain A stands for chain B as
    well (the reference of the dimer's covalent geometry)."""
    st = gemmi.read_structure(pdb)
    for model in st:
        copy = model[CHAINS[0]].clone()
        copy.name = CHAINS[1]
        model.add_chain(copy)
    path = os.path.join(work, "reference-AB.pdb")
    st.write_pdb(path)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--structures", type=int, default=4)
    ap.add_argument("--keep", type=int, default=4)
    ap.add_argument("--steps", type=int, default=500)
    ap.add_argument("--quality", action="store_true",
                    help="check the calculated structures against 2kpu and the C2 model")
    ap.add_argument("--weight-ide", default="1.0")
    ap.add_argument("--weight-sym", default="0.05")
    ap.add_argument("--calc-weight-sym", help="weight_sym of the calculation (default --weight-sym)")
    ap.add_argument("--directions", type=int, default=24,
                    help="trial shift directions of the C2 model (two axes each)")
    ap.add_argument("--symdist", default="CA", help="second= atoms of symdist (first= is CA)")
    ap.add_argument("--nproc", type=int, default=min(os.cpu_count() or 1, 3))
    ap.add_argument("--keep-dir", metavar="DIR", help="copy the work files to DIR")
    ap.add_argument("--nef-only", metavar="PATH", help="only write the dimer NEF file to PATH")
    args = ap.parse_args()
    quarn, lib, data = (os.path.abspath(p) for p in (args.quarn, args.lib, args.data))
    nef = os.path.join(data, "real", "2kpu", "2kpu.nef")
    pdb = os.path.join(data, "real", "2kpu", "2kpu.pdb")
    if not (os.path.exists(nef) and os.path.exists(pdb)):
        print("data missing: " + nef)
        return 1
    failures = []
    library = read_library(os.path.join(lib, "standard.lib"))
    deposited = deposited_models(pdb)
    model1 = gemmi.read_structure(pdb)[0][0]
    names = {r.seqid.num: r.name for r in model1}
    chain = {r.seqid.num: {a.name: np.array(a.pos.tolist()) for a in r} for r in model1}
    partner, closest = c2_dimer(chain, args.directions)
    mine = [(i, a, p) for i, r in chain.items() for a, p in r.items() if a.startswith("H")]
    theirs = [(i, a, p) for i, r in partner.items() for a, p in r.items() if a.startswith("H")]
    x, y = np.array([p for _, _, p in mine]), np.array([p for _, _, p in theirs])
    dist = np.sqrt(np.maximum((x * x).sum(1)[:, None] + (y * y).sum(1)[None] - 2.0 * x @ y.T, 0.0))
    inter = []
    for k, m in zip(*np.nonzero(dist < 5.0)):
        (i, a, _), (j, b, _) = mine[k], theirs[m]
        if map_atom(a, names[i], library) and map_atom(b, names[j], library):
            inter.append((i, names[i], a, j, names[j], b, float(dist[k, m]) + 1.0))
    print("C2 model: closest heavy atoms %.2f A, %d intermolecular upper limits" % (closest, len(inter)))
    if args.nef_only:
        dimer_nef(nef, inter, args.nef_only)
        return 0

    with tempfile.TemporaryDirectory() as work:
        counts = dimer_nef(nef, inter, os.path.join(work, "dimer.nef"))
        print("per chain: %d distance rows, %d dihedral rows" %
              (counts["nef_distance_restraint"], counts["nef_dihedral_restraint"]))
        run = run_quarn(quarn, lib, work, [
            "echo := off",
            "nproc = %d" % args.nproc,
            "read nef dimer.nef unknown=warning",
            "molecules define *",
            "weight_ide = %s" % args.weight_ide,
            "weight_sym = %s" % args.weight_sym,
            "molecules identity",
            "molecules symdist first=CA second=%s" % args.symdist,
            "randomize seed=3",
            "gradient cutoff=1e10",
            "weight_sym = %s" % (args.calc_weight_sym or args.weight_sym),
            "calc structures=%d keep=%d steps=%d name=dimer" % (args.structures, args.keep, args.steps),
        ])
        log = run.stdout + run.stderr
        if run.returncode != 0 or unexplained_errors(log):
            print(log)
            return 1
        for line in left_out(log):
            fail(line.replace("*** WARNING: ", ""), failures)
        m = re.search(r"Chain breaks\s*:\s*(\d+) \((\d+) linker residues\)", log)
        if not m or m.group(1) != "1":
            fail("no linker residues between the chains", failures)
        if "Molecule 1: residues A1..A96" not in log or "Molecule 2: residues B1..B96" not in log:
            fail("molecules not found between the linkers", failures)
        if args.keep_dir:
            os.makedirs(args.keep_dir, exist_ok=True)
            shutil.copy(os.path.join(work, "dimer.pdb"), args.keep_dir)
            with open(os.path.join(args.keep_dir, "calc.log"), "w") as f:
                f.write(log)
        for line in log.splitlines():
            if re.search(r"identity restraints? created|symmetric distance restraints? created|^ *max", line):
                print(line.strip())
        mx = re.search(r"^\s*max\s+(.*)$", log, re.M)
        if mx:
            # Largest discrepancy for the steps 0.1, 1 and 10 times the step:
            # small, and shrinking with the step as the truncation error of
            # forward differences does.
            disc = [abs(float(x)) for x in re.findall(r"[-+0-9.Ee]+", mx.group(1))]
            if len(disc) != 3 or disc[0] > 0.1 or not disc[0] < disc[1] < disc[2]:
                fail("gradient disagrees with finite differences: %s" % mx.group(0).strip(), failures)
        else:
            fail("no gradient summary", failures)

        if args.quality:
            bundle = read_bundle(os.path.join(work, "dimer.pdb"))
            good = well_defined(deposited, 0.9)
            good = [i for i in good if all(i in m[c] for m in bundle for c in CHAINS)]
            ref_mean, _ = mean_structure([np.array([d[i][a] for i in good for a in BACKBONE]) for d in deposited])
            for c in CHAINS:
                mean, _ = mean_structure([backbone(m, c, good) for m in bundle])
                acc = rmsd(kabsch(mean, ref_mean), ref_mean)
                print("chain %s: accuracy %.2f A over %d residues" % (c, acc, len(good)))
                if acc > 2.0:
                    fail("chain %s differs from the deposited mean by %.2f A" % (c, acc), failures)
            model = {"A": chain, "B": partner}
            c2 = backbone(model, "AB", good)
            # The chains of a symmetric dimer may come out in either order:
            # each conformer in the order that fits the model better.
            ordered = []
            for m in bundle:
                x = [backbone(m, o, good) for o in ("AB", "BA")]
                ordered.append(min(x, key=lambda y: rmsd(kabsch(y, c2), c2)))
            mean, _ = mean_structure(ordered)
            acc = rmsd(kabsch(mean, c2), c2)
            print("dimer: %.2f A from the C2 model" % acc)
            if acc > 2.5:
                fail("dimer differs from the C2 model by %.2f A" % acc, failures)
            for k, m in enumerate(bundle, 1):
                x, y = backbone(m, "AB", good), backbone(m, "BA", good)
                s = rmsd(kabsch(x, y), y)
                if s >= 1.0:
                    fail("conformer %d is not symmetric: %.2f A with the chains swapped" % (k, s), failures)
            worst = 0.0
            for k, m in enumerate(bundle, 1):
                for r1, _, a1, r2, _, a2, u in inter:
                    pa, pb = m["A"].get(r1, {}).get(a1), m["B"].get(r2, {}).get(a2)
                    if pa is not None and pb is not None:
                        worst = max(worst, float(np.linalg.norm(pa - pb)) - u)
            print("largest intermolecular violation %.2f A" % worst)
            if worst > 0.5:
                fail("intermolecular upper limit violated by %.2f A" % worst, failures)
        # The covalent geometry of every conformer: bonds and angles as in
        # the deposited 2kpu bundle (its mean, for both chains, as
        # calc_2kpu.sh judges the monomer) or else the standard table,
        # proline rings closed (covalent_check.py); judged for the
        # calculated structures of --quality (the short run's conformers,
        # with target functions of 1000 and more, are far from converged).
        if not covalent_check(os.path.join(work, "dimer.pdb"), data, reference=both_chains(pdb, work),
                              library=os.path.join(lib, "standard.lib"), label="dimer") and args.quality:
            fail("covalent geometry of the bundle", failures)
        st = gemmi.read_structure(os.path.join(work, "dimer.pdb"))

        # Every second conformer with the coordinates of its chains swapped,
        # then sorted back.
        swapped = set(range(1, len(st), 2))
        for k, model in enumerate(st):
            if k not in swapped:
                continue
            atoms = {}
            for ch in model:
                for r in ch:
                    if ch.name in CHAINS and r.name != "LL":
                        for a in r:
                            atoms[(ch.name, r.seqid.num, a.name)] = a
            for (c, i, n), a in atoms.items():
                other = atoms.get(("B", i, n)) if c == "A" else None
                if other is not None:
                    a.pos, other.pos = gemmi.Position(*other.pos.tolist()), gemmi.Position(*a.pos.tolist())
        st.write_pdb(os.path.join(work, "swapped.pdb"))
        run = run_quarn(quarn, lib, work, [
            "read nef dimer.nef unknown=warning info=none",
            "molecules define * info=none",
            "read pdb swapped.pdb",
            "molecules sort base=1 selection=\"N CA C\"",
            "write pdb sorted.pdb all",
        ])
        if run.returncode != 0 or "ERROR" in run.stdout + run.stderr:
            print(run.stdout + run.stderr)
            return 1
        before = read_bundle(os.path.join(work, "swapped.pdb"))
        after = read_bundle(os.path.join(work, "sorted.pdb"))
        residues = sorted(before[0]["A"])
        ref = {c: backbone(before[0], c, residues) for c in CHAINS}
        for k in range(1, len(before)):
            own = {c: backbone(before[k], c, residues) for c in CHAINS}
            cost = {(i, j): rmsd(kabsch(ref[i], own[j]), own[j]) for i in CHAINS for j in CHAINS}
            kept = cost[("A", "A")] + cost[("B", "B")]
            swapped = cost[("A", "B")] + cost[("B", "A")]
            keep = kept <= swapped
            x = backbone(after[k], "A", residues)
            want = own["A"] if keep else own["B"]
            # read pdb fits the angles of a conformer whose coordinates the
            # tree can take, which moves its atoms by up to about 0.01 A.
            same = rmsd(kabsch(x, want), want) < 0.05
            if not same and abs(kept - swapped) < 1e-6:
                other = own["B"] if keep else own["A"]
                same = rmsd(kabsch(x, other), other) < 0.05
            print("conformer %d: matching %s (%.4f against %.4f A), %s" % (
                k + 1, "kept" if keep else "swapped", min(kept, swapped), max(kept, swapped),
                "as sorted" if same else "NOT as sorted"))
            if not same:
                fail("conformer %d not sorted by the least-cost matching" % (k + 1), failures)
            # Sorted: chain A fits chain A of the reference at least as well
            # (summed over the molecules) as the other way round.
            got = {c: backbone(after[k], c, residues) for c in CHAINS}
            first = {c: backbone(after[0], c, residues) for c in CHAINS}
            fit = {(i, j): rmsd(kabsch(first[i], got[j]), got[j]) for i in CHAINS for j in CHAINS}
            if fit[("A", "A")] + fit[("B", "B")] > fit[("A", "B")] + fit[("B", "A")] + 1e-3:
                fail("conformer %d: chain A fits chain B of the reference better" % (k + 1), failures)
    print("FAILED" if failures else "All checks passed.")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
