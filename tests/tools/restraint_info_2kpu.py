#!/usr/bin/env python3
"""Information content and combination of the restraints of 2kpu.

Usage: restraint_info_2kpu.py QUARN LIBDIR DATADIR   (python3 with numpy and gemmi)

quarn reads the 20 models of 2kpu.pdb and the 841 upper limits of 2kpu.nef
(its lower limits deleted), writes them (before.upl), runs "distances information" (info_res.out and
the result "information content"), then "distances combine
combination=twoone" and writes combined.upl. Checked here:

  - info_res.out has one line per restraint left after merging restraints
    with the same set of atom pairs (counted from before.upl);
  - the result "information content" equals the sum of column 9 of
    info_res.out within 0.005 per line;
  - the combine message: c candidates, c mod 2 unchanged, the rest
    combined, none deleted;
  - every combined restraint (two or more pairs) is the union of two
    source restraints x, y with bound (bx^-6 + by^-6)^(-1/6) (0.01 A).

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from bundle_compare import models, well_defined
from quarn_tools import run_quarn, script_args, upl_restraints, real_files


def main(argv):
    args = script_args(argv, __doc__ + "\n", sys.stdout)
    if args is None:
        return 2
    quarn, lib, data = args
    files = real_files(data, "2kpu", "2kpu.nef", "2kpu.pdb")
    if files is None:
        return 1
    nef, pdb = files
    failures = []
    with tempfile.TemporaryDirectory() as work:
        commands = [
            "read pdb %s unknown=skip info=none" % pdb,
            "read nef %s skip=nef_molecular_system info=none" % nef,
            # The upper limits alone (the file gives a lower limit too).
            'distances delete "** lol" info=none',
            "write upl before.upl", "distances information",
            "print INFO ${result('information content')}",
            "distances combine combination=twoone", "write upl combined.upl"]
        run = run_quarn(quarn, lib, work, commands, macro=False)
        out = run.stdout + run.stderr
        paths = [os.path.join(work, f) for f in ("before.upl", "info_res.out", "combined.upl")]
        if not all(os.path.exists(p) for p in paths):
            print(out)
            print("quarn did not write its files")
            return 1
        before = upl_restraints(paths[0], 7)[0]
        merged = {pairs for pairs, _ in before}
        with open(paths[1]) as f:
            lines = [l for l in f if l.strip()]
        if len(lines) != len(merged):
            failures.append("info_res.out: %d lines, %d restraints after merging" % (len(lines), len(merged)))
        total = sum(float(l.split("#")[1].split()[0]) for l in lines)
        m = re.search(r"INFO\s+(\S+)", out)
        if not m or abs(float(m.group(1)) - total) > 0.005 * len(lines):
            failures.append("information content %s, column sum %.2f" % (m.group(1) if m else "?", total))
        c = len(before)
        expect = "%d restraints: %d unchanged, %d combined, 0 deleted." % (c, c % 2, c - c % 2)
        if expect not in out:
            failures.append("combine message differs from: " + expect)
        by_pairs = {}
        for pairs, bound in before:
            by_pairs.setdefault(pairs, []).append(bound)
        combined = [r for r in upl_restraints(paths[2], 7)[0] if len(r[0]) > 1]
        bad = 0
        for pairs, bound in combined:
            ok = False
            for x, bxs in by_pairs.items():
                if not x < pairs or (pairs - x) not in by_pairs:
                    continue
                for bx in bxs:
                    for by in by_pairs[pairs - x]:
                        ok = ok or abs((bx ** -6 + by ** -6) ** (-1.0 / 6.0) - bound) <= 0.01
            bad += not ok
        if bad:
            failures.append("%d of %d combined bounds without two sources" % (bad, len(combined)))
        print("2kpu information: %.2f over %d restraints; %d combined restraints checked"
              % (total, len(lines), len(combined)))
        failures += check_residue_information(lines, pdb)
    failures += check_contributions(quarn, lib, nef, pdb)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


def check_residue_information(lines, pdb):
    """Sums the information of info_res.out per residue: a restraint counts
    in full for each of the two residues of its atoms (once if both atoms
    are in the same residue). Residues without restraints count with 0."""
    bundle = models(pdb)
    per_residue = {num: 0.0 for num in bundle[0]}
    for line in lines:
        head, tail = line.split("#", 1)
        w = head.split()
        info = float(tail.split()[0])
        for num in {int(w[0]), int(w[3])}:
            per_residue[num] = per_residue.get(num, 0.0) + info
    good = set(well_defined(bundle, 0.9))
    inside = [v for n, v in per_residue.items() if n in good]
    outside = [v for n, v in per_residue.items() if n not in good]
    if not inside or not outside:
        return ["no split into well and poorly defined residues (%d, %d)" % (len(inside), len(outside))]
    mean_in, mean_out = float(np.mean(inside)), float(np.mean(outside))
    print("2kpu information per residue: %.2f mean over %d well defined, %.2f over %d others"
          % (mean_in, len(inside), mean_out, len(outside)))
    if mean_in < 2.0 * mean_out:
        return ["well defined residues carry %.2f, less than twice the others' %.2f" % (mean_in, mean_out)]
    return []


METHYLS = {("ALA", "HB"), ("THR", "HG2"), ("ILE", "HG2"), ("ILE", "HD1"), ("MET", "HE")}
ENTRY = re.compile(r"(\S+)\s+\S+\s+(\d+)\s+\+\s+(\S+)\s+\S+\s+(\d+)\s.*?\s([\d.]+)%\s+\(")


def listed_contributions(text):
    """[[((res1, atom1), (res2, atom2), share)]] per restraint of the listing
    of "distances ambiguous info=full"."""
    out = []
    for line in text.splitlines():
        w = line.split()
        if not w or "%" not in line or "+" not in w:
            continue
        if w[0] in ("Upper", "Lower"):
            out.append([])
            line = line.split(None, 1)[1]
        m = ENTRY.match(line.strip())
        if m and out:
            out[-1].append(((m.group(2), m.group(1)), (m.group(4), m.group(3)),
                            float(m.group(5)) / 100.0))
    return out


def model_coordinates(pdb):
    """Array (models, atoms) of positions and the index of (res, atom)."""
    st = gemmi.read_structure(pdb)
    index, coords = {}, []
    for model in st:
        xyz = []
        for chain in model:
            for res in chain:
                for atom in res:
                    key = (str(res.seqid.num), atom.name)
                    if len(coords) == 0:
                        index.setdefault(key, len(xyz))
                    if key in index and index[key] == len(xyz):
                        xyz.append(atom.pos.tolist())
        coords.append(xyz)
    return np.array(coords), index


def check_contributions(quarn, lib, nef, pdb):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        commands = [
            "read pdb %s unknown=skip info=none" % pdb,
            "read nef %s skip=nef_molecular_system info=none" % nef,
            'distances delete "** lol" info=none',
            "distances expand", "write upl expanded.upl", "distances ambiguous info=full",
            "distances split", "write upl split.upl"]
        run = run_quarn(quarn, lib, work, commands, macro=False)
        expanded = os.path.join(work, "expanded.upl")
        if not os.path.exists(expanded):
            return ["quarn did not write expanded.upl"]
        before = upl_restraints(expanded, 7)[0]
        split_path = os.path.join(work, "split.upl")
        if not os.path.exists(split_path):
            return ["quarn did not write split.upl"]
        split = upl_restraints(split_path, 7)[0]
    listed = listed_contributions(run.stdout)
    xyz, index = model_coordinates(pdb)
    names = {str(r.seqid.num): r.name for r in gemmi.read_structure(pdb)[0][0]}
    if len(listed) != len(before):
        failures.append("ambiguous lists %d restraints, %d written" % (len(listed), len(before)))
    worst, entries, missing, unlisted = 0.0, 0, 0, 0
    kept, borderline, methyl = {}, set(), 0
    for (pairs, _), restraint in zip(before, listed):
        if pairs != frozenset(frozenset([a, b]) for a, b, _ in restraint) or len(restraint) != len(pairs):
            unlisted += 1
            continue
        if any(a not in index or b not in index for a, b, _ in restraint):
            missing += 1
            continue
        a = xyz[:, [index[e[0]] for e in restraint]]
        b = xyz[:, [index[e[1]] for e in restraint]]
        r6 = np.linalg.norm(a - b, axis=2) ** -6
        share = (r6 / r6.sum(axis=1, keepdims=True)).mean(axis=0)
        listed_share = np.array([e[2] for e in restraint])
        worst = max(worst, float(np.abs(share - listed_share).max()))
        entries += len(restraint)
        for (x, y, _), sk in zip(restraint, share):
            pair = frozenset([x, y])
            if abs(sk - 0.25) < 1e-4:
                borderline.add(pair)
            kept[pair] = kept.get(pair, 0) + (1 if sk > 0.25 else 0)
        methyl += len(restraint) == 3 and any(
            len({(e[i][0], e[i][1][:-1]) for e in restraint}) == 1
            and (names.get(restraint[0][i][0]), restraint[0][i][1][:-1]) in METHYLS for i in (0, 1))
    got = {}
    for pairs, _ in split:
        for pair in pairs:
            got[pair] = got.get(pair, 0) + 1
        if len(pairs) != 1:
            failures.append("split left an ambiguous restraint: %s" % sorted(map(sorted, pairs)))
    wrong = [p for p in set(kept) | set(got) if p not in borderline and kept.get(p, 0) != got.get(p, 0)]
    if wrong:
        failures.append("split keeps %d atom pairs other than numpy's shares > 0.25" % len(wrong))
    print("2kpu split: %d restraints kept of %d assignments (%d to methyls without stereo partner),"
          " %d pairs near 0.25 left out" % (len(split), entries, methyl, len(borderline)))
    if unlisted:
        failures.append("%d restraints listed with other assignments than written" % unlisted)
    if missing:
        failures.append("%d restraints with atoms not in the pdb file" % missing)
    if worst > 6e-5 or entries == 0:
        failures.append("volume contribution differs by %.6f" % worst)
    print("2kpu ambiguous: %d restraints, %d assignments, largest share difference %.7f"
          % (len(listed), entries, worst))
    return failures


if __name__ == "__main__":
    sys.exit(main(sys.argv))
