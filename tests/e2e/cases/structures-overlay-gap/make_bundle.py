#!/usr/bin/env python3
"""Writes gap.pdb: five conformers of a 24-residue alanine chain.

Residues 1..10 and 14..20 are the same helix in every conformer (the rigid
core). Residues 11..13 form a loop that each conformer turns by its own
angle about the axis through CA 10 and CA 14, so the core around it stays
in place. Residues 21..24 form a tail with random backbone angles.
Run from this directory; the random seed is fixed.
"""
import math
import random

import numpy as np

N_RES, LOOP, TAIL = 24, range(11, 14), range(21, 25)
TURNS = (0.0, 30.0, -30.0, 60.0, -60.0)


def place(a, b, c, bond, angle, torsion):
    """The atom d with |cd| = bond, angle bcd and torsion abcd (degrees)."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.cross(n, bc)
    d = np.array([-bond * math.cos(angle), bond * math.sin(angle) * math.cos(torsion),
                  bond * math.sin(angle) * math.sin(torsion)])
    return c + d[0] * bc + d[1] * m + d[2] * n


def chain(phi, psi):
    res = []
    n, ca = np.array([0.0, 1.458, 0.0]), np.zeros(3)
    c = place(np.array([1.0, 2.0, 0.0]), n, ca, 1.525, 111.2, -60.0)
    for i in range(N_RES):
        if i > 0:
            p = res[-1]
            n = place(p["N"], p["CA"], p["C"], 1.329, 116.2, psi[i - 1])
            ca = place(p["CA"], p["C"], n, 1.458, 121.7, 180.0)
            c = place(p["C"], n, ca, 1.525, 111.2, phi[i])
        atoms = {"N": n, "CA": ca, "C": c}
        atoms["CB"] = place(c, n, ca, 1.530, 110.5, -122.5)
        res.append(atoms)
    for i, atoms in enumerate(res[:-1]):
        nxt = res[i + 1]["N"]
        atoms["O"] = place(nxt, atoms["CA"], atoms["C"], 1.231, 120.5, 180.0)
    return res


def turn(res, degrees):
    """Turns the atoms between CA 10 and CA 15 about the line joining them."""
    first, last = LOOP[0] - 2, LOOP[-1]  # the residues flanking the loop, from 0
    a, b = res[first]["CA"], res[last]["CA"]
    k = (b - a) / np.linalg.norm(b - a)
    t = math.radians(degrees)
    moved = [(first, "C"), (first, "O")] + [(r - 1, x) for r in LOOP for x in res[r - 1]] + [(last, "N")]
    for i, name in moved:
        v = res[i][name] - a
        v = v * math.cos(t) + np.cross(k, v) * math.sin(t) + k * np.dot(k, v) * (1 - math.cos(t))
        res[i][name] = a + v


def main():
    rng = random.Random(7)
    lines, serial = [], 0
    for model, degrees in enumerate(TURNS, 1):
        phi, psi = [-60.0] * N_RES, [-45.0] * N_RES
        for r in TAIL:
            phi[r - 1], psi[r - 1] = rng.uniform(-180, 180), rng.uniform(-180, 180)
        res = chain(phi, psi)
        turn(res, degrees)
        lines.append("MODEL     %4d" % model)
        for i, atoms in enumerate(res, 1):
            for name in ("N", "CA", "C", "O", "CB"):
                if name in atoms:
                    serial += 1
                    x, y, z = atoms[name]
                    lines.append("ATOM  %5d  %-3s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00"
                                 % (serial, name, i, x, y, z))
        lines.append("ENDMDL")
    lines.append("END")
    with open("gap.pdb", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
