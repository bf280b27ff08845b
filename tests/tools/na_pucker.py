#!/usr/bin/env python3
"""The sugar puckers that the residue library's nucleotides can take, and
the distances within a nucleotide that they can reach: usage na_pucker.py
LIBDIR NEF [--residues CHAIN:FIRST-LAST,...].

The torsion-angle tree keeps every bond length and the ring angles at C1',
C2' and C3' of a nucleotide at the values of the library's standard
coordinates, and leaves its sugar ring open at C4'-O4'; the macro naring
closes it by bounds on the bond C4'-O4' and on the distances that stand
for the angles C3'-C4'-O4', C5'-C4'-O4', H4'-C4'-O4' and C4'-O4'-C1'. The
closed rings form a family of one parameter, the pseudorotation phase P
(the amplitude follows from the closure; Altona & Sundaralingam 1972).
Built here from the library file alone (numpy): the ring for each phase
(NU1, NU2 as a pure pseudorotation, the amplitude bisected to close
C4'-O4' at its standard length), the atoms of each rigid body of the tree
moved with it (C1' with O4', H1' and the base; C2' with H2', H2''; C3'
with H3'; C4' with H4' and C5', turned about C3'-C4' as far as that best
closes the angles at C4'), and the base turned about the glycosidic bond
to every CHI. The rings that meet naring's bounds of the residue type
(read from lib/macro/naring.qrn) are the ones the library can close.

A nucleotide's upper limits within itself (between atoms of the sugar and
the base) ask for a pucker. When no closable ring, at any CHI, meets them
all together (within TOLERANCE), the data ask for a pucker that the
library's fixed ring angles cannot close: a calculation must leave some
of them violated, and how far is set by the library, not by the
calculation. reachable() finds such nucleotides and gives, for each of
their limits, the shortest distance that the closable rings of each
pucker family reach (south P 90-270, north otherwise); a check judges a
conformer's distance against that floor of its own family instead of the
limit.

Printed (main): per such nucleotide its limits with the floors and the
closable phases."""
import argparse
import math
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from covalent_check import library_nucleotides  # noqa: E402
from na_helix import bond_angle, dihedral, place  # noqa: E402
from nef_upl_violations import nef_upper_limits, pattern  # noqa: E402

# The atoms of the sugar and the backbone; every other atom of a
# nucleotide entry belongs to its base, which turns with CHI.
SUGAR_ATOMS = {"P", "OP1", "OP2", "OP3", "HOP3", "O5'", "HO5'", "C5'", "H5'", "H5''", "C4'", "H4'",
               "O4'", "C3'", "H3'", "O3'", "HO3'", "C2'", "H2'", "H2''", "O2'", "HO2'", "C1'", "H1'"}
# The atoms whose places in a ring of the family are known (the others,
# H5'/H5'' and the backbone, follow torsions that the ring does not fix).
BODIES = {"C1'": ("C2'", "C1'", "O4'"), "C2'": ("C1'", "C2'", "C3'"), "C3'": ("C2'", "C3'", "C4'")}
MEMBERS = {"C1'": ["H1'"], "C2'": ["H2'", "H2''", "O2'"], "C3'": ["H3'", "O3'"]}
# The largest violation (A) of a nucleotide's own limits that the best
# closable ring may leave before the limits count as asking for a pucker
# the library cannot close.
TOLERANCE = 0.2
# Atoms of the base and the sugar come as close as this times the sum of
# their van der Waals radii in calculated structures (the soft repulsion:
# H6-H2' of the pyrimidines of a 1nk2 bundle down to 1.64 A, radii 1.0).
CONTACT = 0.8
# The closure bounds of naring, k = 1..5: the bond C4'-O4' and the
# distances for the angles C3'-C4'-O4', C5'-C4'-O4', H4'-C4'-O4',
# C4'-O4'-C1'.
CLOSURE_PAIRS = [("C4'", "O4'"), ("C3'", "O4'"), ("C5'", "O4'"), ("H4'", "O4'"), ("C4'", "C1'")]
# The ring angles that follow the pucker (those at C1', C2', C3' are fixed).
CLOSURE_ANGLES = [("C3'", "C4'", "O4'"), ("C4'", "O4'", "C1'")]


def closure_bounds(lib):
    """{residue type: [(lower, upper)] * 5} from the table of naring.qrn."""
    table = {}
    with open(os.path.join(lib, "macro", "naring.qrn")) as f:
        for line in f:
            m = re.match(r"N([RU])_(\w+)_(\d) = (\S+)", line)
            if m:
                table.setdefault(m.group(2), {})[(m.group(1), int(m.group(3)))] = float(m.group(4))
    return {t: [(v[("R", k)], v[("U", k)]) for k in range(1, 6)] for t, v in table.items()}


def unit(v):
    return v / np.linalg.norm(v)


def frame(a, b, c):
    """Origin b and orthonormal axes of the three points (rows)."""
    e1 = unit(c - b)
    e3 = unit(np.cross(a - b, e1))
    return b, np.array([e1, np.cross(e3, e1), e3])


def carried(std, new, points):
    """The points (standard places) moved rigidly with the frame of the
    three atoms std -> new."""
    o0, r0 = frame(*std)
    o1, r1 = frame(*new)
    return [o1 + r1.T @ (r0 @ (p - o0)) for p in points]


def turn(points, origin, axis, degrees):
    """The points turned about the axis through origin (right-handed)."""
    k, t = unit(axis), math.radians(degrees)
    out = []
    for p in points:
        v = p - origin
        out.append(origin + v * math.cos(t) + np.cross(k, v) * math.sin(t) + k * (k @ v) * (1.0 - math.cos(t)))
    return out


def pucker(x):
    """Pseudorotation phase (0..360) of the ring {atom: xyz}."""
    n0 = dihedral(x["C4'"], x["O4'"], x["C1'"], x["C2'"])
    n1 = dihedral(x["O4'"], x["C1'"], x["C2'"], x["C3'"])
    n2 = dihedral(x["C1'"], x["C2'"], x["C3'"], x["C4'"])
    n3 = dihedral(x["C2'"], x["C3'"], x["C4'"], x["O4'"])
    n4 = dihedral(x["C3'"], x["C4'"], x["O4'"], x["C1'"])
    s = ((n4 + n1) - (n3 + n0)) / (2.0 * (math.sin(math.radians(36.0)) + math.sin(math.radians(72.0))))
    return math.degrees(math.atan2(s, n2)) % 360.0


def family(xyz, phases=np.arange(0.0, 360.0, 2.0)):
    """The closed rings of the nucleotide entry {atom: xyz} (standard
    places): for each phase the atoms of the sugar whose places the ring
    fixes, the base at the standard CHI, and the ring's own phase."""
    s = xyz
    d = lambda a, b: float(np.linalg.norm(s[a] - s[b]))
    a2 = bond_angle(s["C1'"], s["C2'"], s["C3'"])
    a3 = bond_angle(s["C2'"], s["C3'"], s["C4'"])
    l23, l34, l40 = d("C2'", "C3'"), d("C3'", "C4'"), d("C4'", "O4'")
    base = [n for n in xyz if n.lstrip("+-") == n and n not in SUGAR_ATOMS]
    c1_body = ["O4'", "H1'"] + base
    c4_star = ["C3'", "C4'", "H4'", "C5'", "O4'"]

    def places(a, b, c, bond, ang, torsions):
        """place() for an array of torsions: the points as rows."""
        bc = unit(c - b)
        n = unit(np.cross(b - a, bc))
        m = np.cross(n, bc)
        g, t = math.radians(ang), np.radians(torsions)
        return c + bond * (-math.cos(g) * bc + math.sin(g) * (np.outer(np.cos(t), m) + np.outer(np.sin(t), n)))

    def ring(phase, amp):
        x = {"O4'": s["O4'"], "C1'": s["C1'"], "C2'": s["C2'"]}
        x["C3'"] = place(x["O4'"], x["C1'"], x["C2'"], l23, a2, amp * math.cos(math.radians(phase - 144.0)))
        x["C4'"] = place(x["C1'"], x["C2'"], x["C3'"], l34, a3, amp * math.cos(math.radians(phase)))
        return x

    def closing_amplitude(phase):
        """The smallest amplitude (0-70 degrees) that closes C4'-O4' at its
        standard length, or None."""
        amp = np.linspace(0.0, 70.0, 7001)
        c3 = places(s["O4'"], s["C1'"], s["C2'"], l23, a2, amp * math.cos(math.radians(phase - 144.0)))
        # C4' from each C3' as place() would put it, all at once: the
        # torsion C1'-C2'-C3'-C4' is amp cos(phase).
        b, c = s["C2'"], c3
        bc = c - b
        bc /= np.linalg.norm(bc, axis=1)[:, None]
        n = np.cross(b - s["C1'"], bc)
        n /= np.linalg.norm(n, axis=1)[:, None]
        m = np.cross(n, bc)
        g, t = math.radians(a3), np.radians(amp * math.cos(math.radians(phase)))
        c4 = c + l34 * (-math.cos(g) * bc + math.sin(g) * (np.cos(t)[:, None] * m + np.sin(t)[:, None] * n))
        gap = np.linalg.norm(c4 - s["O4'"], axis=1) - l40
        change = np.nonzero(gap[:-1] * gap[1:] <= 0.0)[0]
        if len(change) == 0:
            return None
        k = change[0]
        return float(amp[k] + (amp[k + 1] - amp[k]) * gap[k] / (gap[k] - gap[k + 1]))

    rings = []
    for ph in phases:
        amp = closing_amplitude(ph)
        if amp is None:
            continue
        x = ring(ph, amp)
        for n in c1_body:
            x[n] = s[n]
        for body, (a, b, c) in BODIES.items():
            names = [m for m in MEMBERS[body] if m in s]
            for n, p in zip(names, carried((s[a], s[b], s[c]), (x[a], x[b], x[c]), [s[m] for m in names])):
                x[n] = p
        # C4' with H4' and C5': carried along C3'-C4', then turned about it
        # so that its standard O4' comes nearest the ring's O4'.
        std = carried((s["C2'"], s["C3'"], s["C4'"]), (x["C2'"], x["C3'"], x["C4'"]),
                      [s[n] for n in c4_star])
        k = unit(x["C4'"] - x["C3'"])
        u, w = std[4] - x["C4'"], x["O4'"] - x["C4'"]
        u, w = u - (u @ k) * k, w - (w @ k) * k
        best = math.degrees(math.atan2(k @ np.cross(u, w), u @ w))
        h4, c5 = turn([std[2], std[3]], x["C4'"], k, best)
        x["H4'"], x["C5'"] = h4, c5
        rings.append((pucker(x), x))
    return rings, base


def closable(x, bounds):
    """True when the ring x meets the closure bounds [(lower, upper)] * 5."""
    return all(lo - 1e-3 <= float(np.linalg.norm(x[a] - x[b])) <= hi + 1e-3
               for (a, b), (lo, hi) in zip(CLOSURE_PAIRS, bounds))


def glycosidic(xyz):
    """The base atom bonded to C1' (N9 of a purine, N1 of a pyrimidine)."""
    return "N9" if "N9" in xyz else "N1"


def south(phase):
    return 90.0 <= phase < 270.0


def conformations(rings, base, n_atom, chis):
    """The places of the atoms of each ring with the base turned about the
    glycosidic bond to each CHI (degrees; O4'-C1'-N9-C4 or O4'-C1'-N1-C2):
    (atom names, array [ring, chi, atom, xyz])."""
    names = sorted(rings[0][1]) if rings else []
    out = np.zeros((len(rings), len(chis), len(names), 3))
    moving = np.array([n in base for n in names])
    for i, (_, x) in enumerate(rings):
        p = np.array([x[n] for n in names])
        k = unit(x[n_atom] - x["C1'"])
        v = p - x["C1'"]
        kv = np.cross(k, v)
        along = np.outer(v @ k, k)
        chi0 = dihedral(x["O4'"], x["C1'"], x[n_atom], x["C4" if n_atom == "N9" else "C2"])
        for j, chi in enumerate(chis):
            t = math.radians(chi - chi0)
            q = x["C1'"] + v * math.cos(t) + kv * math.sin(t) + along * (1.0 - math.cos(t))
            out[i, j] = np.where(moving[:, None], q, p)
    return names, out


def library_radii(path, entry):
    """{atom name: van der Waals radius} of the residue atoms of an entry of
    the library file (the radii of its atom types)."""
    lines = open(path).read().split("\n")
    radius, out = {}, {}
    for k, line in enumerate(lines):
        w = line.split()
        if w and w[0] == "ATOMTYPES":
            for v in lines[k + 1:k + 1 + int(w[1])]:
                v = v.split()
                radius[v[1]] = float(v[2])
        elif len(w) > 5 and w[0] == "RESIDUE" and w[1] == entry:
            nang, nat, first, last = int(w[2]), int(w[3]), int(w[4]), int(w[5])
            for j in range(first, last + 1):
                v = lines[k + nang + j].split()
                out[v[1]] = radius.get(v[2], 0.0)
    return out


def clash_free(names, places, base, radii):
    """[ring, chi] True where no atom of the base comes closer to an atom of
    the sugar than CONTACT times the sum of their van der Waals radii (as
    close as the soft repulsion of a calculation lets them come). The
    glycosidic bond's own atoms, and the pairs across it (the atoms bonded
    to its N against those bonded to C1'), are left out."""
    ok = np.ones(places.shape[:2], dtype=bool)
    at_c1 = {"O4'", "C2'", "H1'"}
    at_n = {"C2", "C6", "C4", "C8"}
    for i, a in enumerate(names):
        if a not in base or a in ("N1", "N9"):
            continue
        for j, b in enumerate(names):
            if b in base or b == "C1'" or (a in at_n and b in at_c1) or not radii.get(b):
                continue
            least = CONTACT * (radii.get(a, 0.0) + radii[b])
            ok &= np.linalg.norm(places[:, :, i] - places[:, :, j], axis=-1) >= least
    return ok


def limit_distances(names, places, pairs):
    """The r^-6 sum distance of the atom pairs (name patterns within the
    nucleotide) at every ring and CHI of places ([ring, chi]), or None when
    an atom of them has no place."""
    s = 0.0
    for a, b in pairs:
        ia = [i for i, n in enumerate(names) if pattern(a).match(n)]
        ib = [i for i, n in enumerate(names) if pattern(b).match(n)]
        if not ia or not ib:
            return None
        for i in ia:
            for j in ib:
                s = s + np.linalg.norm(places[:, :, i] - places[:, :, j], axis=-1) ** -6
    return s ** (-1.0 / 6.0)


def naform_chi(lib, kind):
    """The centre of naform's CHI restraints for DNA (kind 1) or RNA (2)."""
    with open(os.path.join(lib, "macro", "naform.qrn")) as f:
        return float(re.search(r"^CHI_%d = (\S+)" % kind, f.read(), re.M).group(1))


def reachable(lib, restraints, residues, chi_range=None):
    """The nucleotides whose own upper limits ask for a sugar pucker that the
    library cannot close: the ring that meets them best (least sum of
    squared violations, the measure of the target function) lies outside
    naring's bounds, and the best ring within them leaves a limit violated
    by more than TOLERANCE. {(chain, number): (name, phases asked for,
    closable phases, {restraint key: (limit, floor south, floor north)},
    texts of the ring angles at the phases asked for)}, the phases asked
    for those within 0.01 A^2 of the best sum, the floors the shortest
    distance of each limit that the closable rings of each family reach,
    the angles as their span against the standard. CHI takes every value (steps of 5 degrees), or with
    chi_range those of naform's restraints (its centre +- chi_range, steps
    of 1 degree); no base atom may clash with the sugar. residues
    {(chain, number): residue name}; restraints as nef_upper_limits with
    chains."""
    entries = library_nucleotides(os.path.join(lib, "standard.lib"))
    bounds = closure_bounds(lib)
    cache, out = {}, {}
    for res, name in sorted(residues.items()):
        own = {k: (v[0], [(p[1], p[3]) for p in v[1]]) for k, v in restraints.items()
               if all(p[0] == res and p[2] == res for p in v[1])}
        if not own or name not in entries:
            continue
        if name not in cache:
            xyz = entries[name][0]
            rings, base = family(xyz)
            if chi_range is None:
                chis = list(range(-180, 180, 5))
            else:
                centre = naform_chi(lib, 1 if name.startswith("D") else 2)
                chis = [centre + c for c in range(-int(chi_range), int(chi_range) + 1)]
            names, places = conformations(rings, base, glycosidic(xyz), chis)
            ok = np.array([closable(x, bounds[name.rstrip("+-")]) for _, x in rings])
            radii = library_radii(os.path.join(lib, "standard.lib"), name)
            angles = np.array([[bond_angle(x[a], x[b], x[c]) for a, b, c in CLOSURE_ANGLES] for _, x in rings])
            standard = [bond_angle(xyz[a], xyz[b], xyz[c]) for a, b, c in CLOSURE_ANGLES]
            cache[name] = (np.array([ph for ph, _ in rings]), ok, names, places,
                           clash_free(names, places, base, radii), angles, standard)
        phases, ok, names, places, free, angles, standard = cache[name]
        table = {}
        for key, (limit, pairs) in own.items():
            d = limit_distances(names, places, pairs)
            if d is not None:
                table[key] = (limit, np.where(free, d, np.inf))
        if not table or not (free & ok[:, None]).any():
            continue
        ssq = sum(np.maximum(d - limit, 0.0) ** 2 for limit, d in table.values())
        best = np.unravel_index(np.argmin(ssq), ssq.shape)
        within = np.where(ok[:, None], ssq, np.inf)
        near = np.unravel_index(np.argmin(within), ssq.shape)
        worst = max(d[near] - limit for limit, d in table.values())
        if ok[best[0]] or worst <= TOLERANCE:
            continue
        is_south = np.array([south(ph) for ph in phases])
        floors = {}
        for key, (limit, d) in table.items():
            fam = lambda want: float(d[ok & (is_south == want)].min()) if (ok & (is_south == want)).any() else None
            floors[key] = (limit, fam(True), fam(False))
        asked = (ssq <= ssq[best] + 0.01).any(axis=1)
        strain = ["%s-%s-%s %.1f-%.1f degrees (standard %.1f)" % (a, b, c, angles[asked, k].min(),
                                                                angles[asked, k].max(), standard[k])
                  for k, (a, b, c) in enumerate(CLOSURE_ANGLES)]
        out[res] = (name, list(phases[asked]), list(phases[ok]), floors, strain)
    return out


def phase_ranges(phases):
    """The phases as ranges of consecutive values (text)."""
    ph = sorted(phases)
    ranges, start, prev = [], ph[0], ph[0]
    for p in ph[1:]:
        if p - prev > 4.5:
            ranges.append((start, prev))
            start = p
        prev = p
    ranges.append((start, prev))
    if len(ranges) > 1 and ranges[0][0] < 4.5 and ranges[-1][1] > 355.5:
        ranges = [(ranges[-1][0], ranges[0][1])] + ranges[1:-1]
    return ", ".join("%.0f-%.0f" % r for r in ranges)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("lib")
    ap.add_argument("nef")
    ap.add_argument("--range", type=float, help="CHI within naform's centre +- RANGE")
    args = ap.parse_args()
    restraints = nef_upper_limits(args.nef, chains=True)
    residues = {}
    frame = ""
    with open(args.nef) as f:
        for line in f:
            w = line.split()
            if w and w[0].startswith("save_"):
                frame = w[0]
            elif "molecular_system" in frame and len(w) > 3 and w[0].isdigit():
                residues[(w[1], int(w[2]))] = w[3]
    for (chain, num), (name, asked, phases, floors, strain) in reachable(args.lib, restraints, residues,
                                                                         args.range).items():
        print("%s %s %d: limits met best at P %s (rings with %s), closable %s" % (
            name, chain, num, phase_ranges(asked), ", ".join(strain), phase_ranges(phases)))
        for key, (limit, fs, fn) in floors.items():
            print("  %s: limit %.2f A, shortest south %s, north %s" % (
                key[1], limit, "-" if fs is None else "%.2f" % fs, "-" if fn is None else "%.2f" % fn))
    return 0


if __name__ == "__main__":
    sys.exit(main())
