#!/usr/bin/env python3
"""Upper-limit violations of a bundle against the distance restraints of a
NEF file, computed independently of quarn.

Atom names of the restraints expand to the atoms of the model: "%" stands
for any trailing characters and the stereo-unspecific labels "x" and "y"
(last, or before a trailing "%": HBx, HGx%) for any one character, so
that a restraint to HGx% of a valine counts over both methyls. All atom pairs of the rows of one restraint_id
combine by r^-6 summation, d = (sum r^-6)^(-1/6). A restraint is violated
by d - upper_limit when that is positive.

Prints per conformer the number of violations above 0.1, 0.3 and 0.5 A and
the largest one; then the number of restraints violated by more than the
cut-off (default 0.5 A) in more than a given number of conformers. With
--max-conformers N exits 1 when some restraint is violated by more than the
cut-off in more than N conformers.
"""
import argparse
import re
import sys
from collections import defaultdict

import gemmi


def nef_upper_limits(path, skip=(), chains=False):
    """restraint key -> (upper limit, [(res1, name1, res2, name2), ...]) of
    the distance-restraint frames whose names hold none of the texts of
    skip. With chains a residue is (chain code, number)."""
    tags, rows, in_loop, reading = [], [], False, False
    out = defaultdict(lambda: [None, []])
    frame = None
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0].startswith("save_nef_distance_restraint_list"):
                frame = w[0]
                if any(t in frame for t in skip):
                    frame = None
            elif w[0].startswith("save_"):
                frame = None
            elif w[0] == "loop_":
                tags, in_loop, reading = [], True, False
            elif in_loop and w[0].startswith("_nef_distance_restraint."):
                tags.append(w[0].split(".", 1)[1])
            elif in_loop and w[0] == "stop_":
                in_loop = False
            elif in_loop and tags and frame is not None and not w[0].startswith("_"):
                if len(w) != len(tags):
                    continue
                row = dict(zip(tags, w))
                if row.get("upper_limit", ".") == ".":
                    continue
                key = (frame, row["restraint_id"])
                out[key][0] = float(row["upper_limit"])
                r1, r2 = int(row["sequence_code_1"]), int(row["sequence_code_2"])
                if chains:
                    r1, r2 = (row["chain_code_1"], r1), (row["chain_code_2"], r2)
                out[key][1].append((r1, row["atom_name_1"], r2, row["atom_name_2"]))
    return dict(out)


def pattern(name):
    rx = ""
    for i, c in enumerate(name):
        if c == "%":
            rx += ".*"
        elif c in "xy" and name[i + 1:] in ("", "%"):
            rx += "."
        else:
            rx += re.escape(c)
    return re.compile("^" + rx + "$")


def model_atoms(model, all_chains=False, chains=False):
    """residue number -> [(atom name, position)] of the first chain, or of
    every chain when their residue numbers are distinct; with chains every
    chain, residue (chain name, number)."""
    atoms = defaultdict(list)
    for chain in (model if all_chains or chains else [model[0]]):
        for res in chain:
            for a in res:
                atoms[(chain.name, res.seqid.num) if chains else res.seqid.num].append((a.name, a.pos))
    return atoms


def restraint_distance(pairs, atoms):
    """r^-6 summed distance over the atom pairs of one restraint, or None
    when none of its atoms is in the model."""
    s = 0.0
    for r1, n1, r2, n2 in pairs:
        p1, p2 = pattern(n1), pattern(n2)
        for na, pa in atoms.get(r1, []):
            if not p1.match(na):
                continue
            for nb, pb in atoms.get(r2, []):
                if p2.match(nb) and (r1 != r2 or na != nb):
                    s += pa.dist(pb) ** -6
    return s ** (-1.0 / 6.0) if s > 0.0 else None


def model_violations(model, restraints, all_chains=False, chains=False):
    """restraint key -> d - upper limit in one model, for every restraint
    whose atoms the model holds (chains: as nef_upper_limits)."""
    atoms = model_atoms(model, all_chains, chains)
    out = {}
    for key, (upper, pairs) in restraints.items():
        d = restraint_distance(pairs, atoms)
        if d is not None:
            out[key] = d - upper
    return out


def violations(restraints, structure, all_chains=False):
    """Per model {restraint key: d - upper limit} (negative when fulfilled)
    of the restraints whose atoms the model has."""
    return [model_violations(model, restraints, all_chains) for model in structure]


def single_atom(pairs):
    """True for a restraint of one pair of two plain atom names."""
    return len(pairs) == 1 and all("%" not in n and n[-1] not in "xy" for n in
                                   (pairs[0][1], pairs[0][3]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bundle")
    ap.add_argument("nef")
    ap.add_argument("--cutoff", type=float, default=0.5)
    ap.add_argument("--max-conformers", type=int)
    args = ap.parse_args()
    restraints = nef_upper_limits(args.nef)
    per_restraint = defaultdict(int)
    per_model = violations(restraints, gemmi.read_structure(args.bundle))
    for k, v in enumerate(per_model, 1):
        viol = [x for x in v.values() if x > 0.0]
        for key, x in v.items():
            if x > args.cutoff:
                per_restraint[key] += 1
        print("conformer %2d: %3d > 0.1 A, %3d > 0.3 A, %3d > 0.5 A, largest %.2f A"
              % (k, sum(x > 0.1 for x in viol), sum(x > 0.3 for x in viol),
                 sum(x > 0.5 for x in viol), max(viol, default=0.0)))
    nmodels = len(per_model)
    worst = max(per_restraint.values(), default=0)
    print("restraints: %d; violated by more than %.2f A in some conformer: %d; "
          "largest number of conformers with such a violation of one restraint: %d of %d"
          % (len(restraints), args.cutoff, len(per_restraint), worst, nmodels))
    if args.max_conformers is not None and worst > args.max_conformers:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
