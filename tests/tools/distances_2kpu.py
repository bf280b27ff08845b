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
import sys
import tempfile

import numpy as np

from quarn_tools import model_atoms, real_data_args, run_quarn, upl_restraints


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        macro = [
            "read pdb %s unknown=skip info=none" % pdb,
            "read nef %s skip=nef_molecular_system info=none" % nef,
            "write upl before.upl", "distances sort", "write upl sorted.upl",
            "distances set bound=distmax", "write upl distmax.upl"]
        run = run_quarn(quarn, lib, work, macro)
        try:
            before, _ = upl_restraints(os.path.join(work, "before.upl"))
            after, _ = upl_restraints(os.path.join(work, "sorted.upl"))
            _, lines = upl_restraints(os.path.join(work, "distmax.upl"))
        except OSError:
            print(run.stdout)
            print("quarn did not write the restraint files")
            return 1
        if len(before) != 841:
            failures.append("%d restraints read, 841 expected" % len(before))
        if collections.Counter(before) != collections.Counter(after):
            failures.append("distances sort changed the restraints")

        coords = model_atoms(pdb)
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
