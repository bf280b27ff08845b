#!/usr/bin/env python3
"""Pseudocontact shifts on a peptide built from its sequence.

Usage: pcs_peptide.py QUARN LIBDIR DATADIR

quarn builds a peptide of five residues followed by three linkers LL and
the tensor residue TEN from its sequence (random angles), sets up the PCS
tensor of TEN with magnitude 37699.11 ppm A^3 and rhombicity 0.3, makes a
restraint for every amide proton, sets the observed shifts to the
back-calculated ones ("pcs set value=*") and prints them with 15 digits
together with the coordinates of all atoms. Checked here: each shift
equals

  magnitude / (12 pi r^3) ((3 cz^2 - 1) + 1.5 rho (cx^2 - cy^2))

computed with numpy from the printed coordinates of the proton and of the
tensor atoms A0 (centre), AX, AY, AZ (axes), to 1e-9 ppm.

Exit status 0 when everything agrees, 1 otherwise.
"""
import os
import sys
import tempfile

import numpy as np

from quarn_tools import run_quarn, script_args

MAG, RHO = 37699.11, 0.3


def main(argv):
    args = script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, _ = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "pep.seq"), "w") as f:
            f.write("ALA 1\nLYS\nGLY\nLEU\nSER\nLL\nLL\nLL\nTEN\n")
        run = run_quarn(quarn, lib, work, [
            "read seq pep.seq",
            "randomize seed=11",
            "pcs tensor residue=9 magnitude=%.2f rhombicity=%.1f" % (MAG, RHO),
            'pcs make "H 1..5"',
            "pcs set value=*",
            "digits=15",
            "do k 1 ${na}",
            "  print ATOM $k ${anam($k)} ${iar($k)} ${coord($k,1)} ${coord($k,2)} ${coord($k,3)}",
            "end do",
            "do k 1 ${npcs}",
            "  print PCS $k ${pcs($k)}",
            "end do"])
        atoms, shifts = [], []
        for line in run.stdout.split("\n"):
            w = line.split()
            if len(w) == 7 and w[0] == "ATOM":
                atoms.append((w[2], int(w[3]), np.array([float(x) for x in w[4:7]])))
            elif len(w) == 3 and w[0] == "PCS":
                shifts.append(float(w[2]))
        by_name = {(n, r): p for n, r, p in atoms}
        protons = [p for n, r, p in atoms if n == "H" and r <= 5]
        if not protons or len(protons) != len(shifts):
            print(run.stdout[-3000:])
            failures.append("%d shifts for %d amide protons" % (len(shifts), len(protons)))
        else:
            o = by_name[("A0", 9)]
            axes = [by_name[(n, 9)] - o for n in ("AX", "AY", "AZ")]
            axes = [a / np.linalg.norm(a) for a in axes]
            for k, (p, got) in enumerate(zip(protons, shifts), 1):
                v = p - o
                r = np.linalg.norm(v)
                cx, cy, cz = (np.dot(v / r, a) for a in axes)
                want = MAG / (12 * np.pi * r ** 3) * ((3 * cz * cz - 1) + 1.5 * RHO * (cx * cx - cy * cy))
                if abs(got - want) > 1e-9:
                    failures.append("shift %d: %.12f, numpy %.12f" % (k, got, want))
    for f in failures:
        print(f)
    print("%d shifts checked, %d failures" % (len(shifts), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
