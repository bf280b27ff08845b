#!/usr/bin/env python3
"""The distances command on the real data set 2kpu.

Usage: distances_2kpu.py QUARN LIBDIR DATADIR

quarn reads the 20 models of 2kpu.pdb and the 841 distance restraints of
2kpu.nef, writes the restraints (before.upl), sorts them ("distances
sort", sorted.upl) and sets every bound to the largest distance over the
models ("distances set bound=distmax", distmax.upl). Checked here:

  - sorted.upl holds the same restraints as before.upl: the same multiset
    of (set of unordered atom pairs, bound);
  - every line of distmax.upl between two real atoms (no pseudo atom Q...)
    has the largest distance of its two atoms over the models of the PDB
    file as gemmi reads them, within 0.01 A.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import collections
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np


def restraints(path):
    """(frozenset of pairs, bound) of every restraint of an upl file, and
    its lines as (res1, atom1, res2, atom2, bound)."""
    out, lines = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#") or len(w) < 6:
                continue
            pair = frozenset([(w[0], w[2]), (w[3], w[5])])
            bound = float(w[6]) if len(w) > 6 else 0.0
            lines.append((w[0], w[2], w[3], w[5], bound))
            if bound != 0.0 or not out:
                out.append([set(), bound])
            out[-1][0].add(pair)
    return [(frozenset(p), b) for p, b in out], lines


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    quarn, lib, data = (os.path.abspath(a) for a in argv[1:])
    nef = os.path.join(data, "real", "2kpu", "2kpu.nef")
    pdb = os.path.join(data, "real", "2kpu", "2kpu.pdb")
    if not (os.path.exists(nef) and os.path.exists(pdb)):
        print("no data set 2kpu")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as work:
        macro = "\n".join([
            "read pdb %s unknown=skip info=none" % pdb,
            "read nef %s skip=nef_molecular_system info=none" % nef,
            "write upl before.upl", "distances sort", "write upl sorted.upl",
            "distances set bound=distmax", "write upl distmax.upl"]) + "\n"
        with open(os.path.join(work, "check.qrn"), "w") as f:
            f.write(macro)
        run = subprocess.run([quarn], input="check\nquit\n", capture_output=True, text=True,
                             cwd=work, env=dict(os.environ, QUARNLIB=lib))
        try:
            before, _ = restraints(os.path.join(work, "before.upl"))
            after, _ = restraints(os.path.join(work, "sorted.upl"))
            _, lines = restraints(os.path.join(work, "distmax.upl"))
        except OSError:
            print(run.stdout)
            print("quarn did not write the restraint files")
            return 1
        if len(before) != 841:
            failures.append("%d restraints read, 841 expected" % len(before))
        if collections.Counter(before) != collections.Counter(after):
            failures.append("distances sort changed the restraints")

        st = gemmi.read_structure(pdb)
        coords = []
        for model in st:
            xyz = {}
            for chain in model:
                for res in chain:
                    for atom in res:
                        xyz[(str(res.seqid.num), atom.name)] = np.array(atom.pos.tolist())
            coords.append(xyz)
        checked = 0
        for r1, a1, r2, a2, bound in lines:
            if a1.startswith("Q") or a2.startswith("Q"):
                continue
            try:
                d = max(np.linalg.norm(m[(r1, a1)] - m[(r2, a2)]) for m in coords)
            except KeyError:
                failures.append("atom %s %s or %s %s not in the PDB file" % (r1, a1, r2, a2))
                continue
            checked += 1
            if abs(d - bound) > 0.01:
                failures.append("%s %s - %s %s: quarn %.2f, gemmi %.3f" % (r1, a1, r2, a2, bound, d))
        if checked < 200:
            failures.append("only %d restraints between real atoms checked" % checked)
    for f in failures[:20]:
        print(f)
    print("2kpu distances checks (%d bounds): %s" % (checked, "FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
