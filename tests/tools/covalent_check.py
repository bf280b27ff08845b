#!/usr/bin/env python3
"""Covalent geometry of a calculated bundle, read with gemmi, independently
of quarn: usage covalent_check.py BUNDLE DATADIR [--reference PDB]
[--library LIB] [--max-bond D] [--max-angle A] [--sugar-angle G]
[--ring LO,HI] [--phi LO,HI] [--phi-share S] [--label TEXT]
[--report-only]; or check() from another check.

Every heavy-atom bond and every bond angle of three heavy atoms of every
conformer is compared with its value in the reference (the mean over the
models of a deposited bundle, --reference) where the reference has the
atoms, otherwise with the standard value:
- amino acids: the table of the project (DATADIR/geometry/amino-acids.csv,
  the refinement targets of the residues; peptide.csv, the peptide unit of
  residues in a chain; the N-terminal amine and the C-terminal carboxylate
  keep the values of the free residue); bonds and angles between
  consecutive residues of a chain (C-N, CA-C-N, O-C-N, C-N-CA, C-N-CD);
- nucleotides: the standard coordinates of their entry in the residue
  library (--library, default lib/standard.lib of the repository: the
  dictionary geometry and the phosphate of nucleic-acid surveys), across
  the phosphodiester bond too.
A bond is an outlier when it is more than D (default 0.05 A) off, an angle
when it is more than A (default 5 degrees) off (G for the angles at C4'
and O4' that close a sugar ring, which naring bounds; default A). Every proline ring must be
closed: CG-CD between LO and HI (default 1.45-1.60 A) in every conformer;
proline PHI (C of the preceding residue, N, CA, C) must lie in LO..HI
(default -100..-40 degrees) in a share of at least S (default 0.95) of
all prolines of all conformers. Prints the counts, the outlier shares,
the CG-CD range, the PHI share and the worst outliers; exit 1 when an
outlier is found or a ring or PHI condition fails (0 with --report-only).
"""
import argparse
import csv
import math
import os
import sys
from collections import defaultdict

import gemmi
import numpy as np

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NUCLEOTIDES = {"A", "C", "G", "U", "DA", "DC", "DG", "DT"}
VARIANTS = {"CYSS": "CYS", "HISD": "HIS", "HISE": "HIS", "ASPH": "ASP", "GLUH": "GLU", "CPRO": "PRO"}


def base_name(name):
    """Residue type of a written residue name (terminal marks, variants and
    the cis mark of proline removed)."""
    n = name.strip().rstrip("+-").upper()
    return VARIANTS.get(n, n)


def heavy(name):
    return not name.startswith("H") and not name.startswith("Q")


def key2(a, b):
    return (a, b) if a <= b else (b, a)


def key3(a, b, c):
    return (a, b, c) if a <= c else (c, b, a)


def read_table(path):
    rows = []
    with open(path) as f:
        for r in csv.DictReader(f):
            rows.append(r)
    return rows


class Standard:
    """Standard bond lengths and angles of the amino acids: the residue table
    and the peptide unit."""

    def __init__(self, data):
        geo = os.path.join(data, "geometry")
        self.bond = defaultdict(dict)
        self.angle = defaultdict(dict)
        for r in read_table(os.path.join(geo, "amino-acids.csv")):
            res, a, b, c = r["residue"], r["atom_1"], r["atom_2"], r["atom_3"]
            if c:
                self.angle[res][key3(a, b, c)] = float(r["value"])
            else:
                self.bond[res][key2(a, b)] = float(r["value"])
        # peptide unit: residue or * ; atoms with - (preceding) and + (next)
        self.pep_bond = {}
        self.pep_angle = {}
        for r in read_table(os.path.join(geo, "peptide.csv")):
            res, a, b, c = r["residue"], r["atom_1"], r["atom_2"], r["atom_3"]
            if c:
                self.pep_angle[(res, key3(a, b, c))] = float(r["value"])
            else:
                self.pep_bond[(res, key2(a, b))] = float(r["value"])

    def peptide(self, table, res, key):
        for r in (res, "*"):
            if (r, key) in table:
                return table[(r, key)]
        return None

    # Bonds and angles of residue res (heavy atoms of the residue proper);
    # the backbone of a residue in a chain from the peptide unit, the
    # terminal groups from the residue table.
    def residue_terms(self, res, nterm, cterm):
        bonds, angles = {}, {}
        for k, v in self.bond[res].items():
            if heavy(k[0]) and heavy(k[1]):
                bonds[k] = v
        for k, v in self.angle[res].items():
            if heavy(k[0]) and heavy(k[1]) and heavy(k[2]):
                angles[k] = v
        for k in list(bonds):
            atoms = set(k)
            terminal = (nterm and "N" in atoms) or (cterm and "C" in atoms)
            p = self.peptide(self.pep_bond, res, k)
            if "OXT" in atoms and not cterm:
                del bonds[k]
            elif p is not None and not terminal:
                bonds[k] = p
        for k in list(angles):
            atoms = set(k)
            terminal = (nterm and k[1] == "N") or (cterm and k[1] == "C")
            p = self.peptide(self.pep_angle, res, k)
            if "OXT" in atoms and not cterm:
                del angles[k]
            elif p is not None and not terminal:
                angles[k] = p
        # proline in a chain: the angle at its planar imide nitrogen
        if res == "PRO" and not nterm:
            angles[key3("CA", "N", "CD")] = self.peptide(self.pep_angle, "PRO", key3("CA", "N", "CD"))
        return bonds, angles

    def link_terms(self, res, nres):
        """Bonds and angles from residue res to the next residue nres, atoms
        of the next residue marked +."""
        bonds = {("C", "+N"): self.peptide(self.pep_bond, nres, key2("-C", "N"))}
        angles = {("CA", "C", "+N"): self.peptide(self.pep_angle, res, key3("CA", "C", "+N")),
                  ("O", "C", "+N"): self.peptide(self.pep_angle, res, key3("O", "C", "+N")),
                  ("C", "+N", "+CA"): self.peptide(self.pep_angle, nres, key3("-C", "N", "CA"))}
        if nres == "PRO":
            angles[("C", "+N", "+CD")] = self.peptide(self.pep_angle, "PRO", key3("-C", "N", "CD"))
        return bonds, {k: v for k, v in angles.items() if v is not None}


def library_nucleotides(path):
    """{entry: (atoms {name: xyz} with leading atoms as -NAME, bonds [(a, b)])}
    of the nucleotide entries of a residue library file (real atoms)."""
    lines = open(path).read().split("\n")
    out = {}
    for k, line in enumerate(lines):
        w = line.split()
        if not w or w[0] != "RESIDUE" or w[1].rstrip("+-") not in NUCLEOTIDES:
            continue
        nang, nat, first, last = int(w[2]), int(w[3]), int(w[4]), int(w[5])
        names, xyz, con = {}, {}, {}
        for j in range(1, nat + 1):
            v = lines[k + nang + j].split()
            nm = v[1] if first <= j <= last else ("-" if j < first else "+") + v[1]
            names[j] = nm
            if v[2] not in ("PSEUD", "DUMMY"):
                xyz[nm] = np.array([float(x) for x in v[5:8]])
            con[j] = [int(x) for x in v[8:12] if int(x) > 0]
        bonds = set()
        for j, partners in con.items():
            for p in partners:
                a, b = names[j], names[p]
                if a in xyz and b in xyz:
                    bonds.add(key2(a, b))
        out[w[1]] = (xyz, sorted(bonds))
    return out


def nucleotide_terms(entry):
    """Heavy-atom bonds and angles with their values in the entry's
    standard coordinates; atoms of the preceding residue marked -."""
    xyz, bonds = entry
    nb = defaultdict(set)
    out_b, out_a = {}, {}
    for a, b in bonds:
        if heavy(a.lstrip("+-")) and heavy(b.lstrip("+-")):
            nb[a].add(b)
            nb[b].add(a)
            if not (a.startswith("+") or b.startswith("+")):
                out_b[(a, b)] = float(np.linalg.norm(xyz[a] - xyz[b]))
    for c, ends in nb.items():
        if c.startswith("+"):
            continue
        ends = sorted(e for e in ends if not e.startswith("+"))
        for i in range(len(ends)):
            for j in range(i + 1, len(ends)):
                a, b = ends[i], ends[j]
                if a.startswith("-") and b.startswith("-") and c.startswith("-"):
                    continue
                out_a[(a, c, b)] = angle(xyz[a], xyz[c], xyz[b])
    return out_b, out_a


def angle(a, b, c):
    u, v = a - b, c - b
    return math.degrees(math.acos(max(-1.0, min(1.0, float(np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v)))))))


def dihedral(p0, p1, p2, p3):
    b0, b1, b2 = p0 - p1, p2 - p1, p3 - p2
    b1 = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1) * b1
    w = b2 - np.dot(b2, b1) * b1
    return math.degrees(math.atan2(np.dot(np.cross(b1, v), w), np.dot(v, w)))


def chains(model):
    """[(chain id, [(seq number, residue name, {atom: xyz})])] of a model."""
    out = []
    for ch in model:
        res = []
        for r in ch:
            res.append((r.seqid.num, r.name, {a.name: np.array(a.pos.tolist()) for a in r}))
        out.append((ch.name, res))
    return out


def terms_of_chain(residues, std, nucs):
    """The terms [(kind, where, atoms as [(residue index, name)], standard)]
    of one chain."""
    terms = []
    n = len(residues)
    for i, (num, name, atoms) in enumerate(residues):
        res = base_name(name)
        prev_ok = i > 0 and residues[i - 1][0] == num - 1
        next_ok = i + 1 < n and residues[i + 1][0] == num + 1
        if res in NUCLEOTIDES:
            # the 5'-terminal form has no phosphate; every other residue
            # takes the terms of the chain's nucleotide
            form = res if prev_ok and "P" in atoms else res + "+"
            if form not in nucs:
                form = res
            b, a = nucleotide_terms(nucs[form])
            for k, v in b.items():
                ref = [(i - 1 if x.startswith("-") else i, x.lstrip("-")) for x in k]
                if any(r < 0 or (r == i - 1 and not prev_ok) for r, _ in ref):
                    continue
                terms.append(("bond", (num, name), ref, v))
            for k, v in a.items():
                ref = [(i - 1 if x.startswith("-") else i, x.lstrip("-")) for x in k]
                if any(r < 0 or (r == i - 1 and not prev_ok) for r, _ in ref):
                    continue
                terms.append(("angle", (num, name), ref, v))
            continue
        if res not in std.bond:
            continue
        nterm = not prev_ok or base_name(residues[i - 1][1]) not in std.bond
        cterm = "OXT" in atoms
        b, a = std.residue_terms(res, nterm, cterm)
        for k, v in b.items():
            terms.append(("bond", (num, name), [(i, x) for x in k], v))
        for k, v in a.items():
            terms.append(("angle", (num, name), [(i, x) for x in k], v))
        if next_ok and base_name(residues[i + 1][1]) in std.bond:
            lb, la = std.link_terms(res, base_name(residues[i + 1][1]))
            conv = lambda x: (i + 1, x[1:]) if x.startswith("+") else (i, x)
            for k, v in lb.items():
                terms.append(("bond", (num, name), [conv(x) for x in k], v))
            for k, v in la.items():
                terms.append(("angle", (num, name), [conv(x) for x in k], v))
    return terms


def measure(kind, pts):
    if kind == "bond":
        return float(np.linalg.norm(pts[0] - pts[1]))
    return angle(*pts)


def reference_values(path, std, nucs):
    """{(chain, number, atoms): mean value} over the models of a deposited
    bundle."""
    st = gemmi.read_structure(path)
    sums = defaultdict(list)
    for model in st:
        for cid, residues in chains(model):
            for kind, where, ref, _ in terms_of_chain(residues, std, nucs):
                try:
                    pts = [residues[r][2][x] for r, x in ref]
                except KeyError:
                    continue
                sums[(cid, kind, tuple((residues[r][0], x) for r, x in ref))].append(measure(kind, pts))
    return {k: sum(v) / len(v) for k, v in sums.items()}


# The angles at C4' and O4' that close a sugar ring, bounded by the macro
# naring within windows of a few degrees (up to 5 below the standard pucker's
# value at O4') rather than fixed by the torsion-angle tree.
SUGAR_CLOSURE = {("C3'", "C4'", "O4'"), ("C5'", "C4'", "O4'"), ("C4'", "O4'", "C1'")}


def sugar_closure(names):
    a, b, c = names
    return (a, b, c) in SUGAR_CLOSURE or (c, b, a) in SUGAR_CLOSURE


# The PHI (degrees) at which the library's proline ring closes within the
# windows of the ring-closure term, by pucker (calc/ring_closure.h).
PRO_PHI = {"endo": (-82.0, -57.0), "exo": (-67.0, -42.0)}


def pucker_note(state):
    """The pucker of a proline ring, (CHI1, PHI) in degrees, as a note to an
    outlier of the ring: endo (CHI1 above 0) or exo, and whether the
    library closes that ring at the ring's PHI."""
    if state is None:
        return ""
    chi1, phi = state
    kind = "endo" if chi1 > 0.0 else "exo"
    lo, hi = PRO_PHI[kind]
    where = "" if lo <= phi <= hi else ", where the library closes the %s ring only at PHI %g to %g" % (kind, lo, hi)
    return " (%s ring, CHI1 %.0f, at PHI %.0f%s)" % (kind, chi1, phi, where)


def check(bundle, data, reference=None, library=None, max_bond=0.05, max_angle=5.0, sugar_angle=None,
          ring=(1.45, 1.60), phi=(-100.0, -40.0), phi_share=0.95, label="", out=print):
    """Checks a bundle (see the module text); prints the report through
    out and returns True when every condition holds. sugar_angle: the
    limit of the sugar-ring closure angles (default max_angle)."""
    std = Standard(data)
    nucs = library_nucleotides(library or os.path.join(REPO, "lib", "standard.lib"))
    refv = reference_values(reference, std, nucs) if reference else {}
    sugar_angle = max_angle if sugar_angle is None else sugar_angle
    st = gemmi.read_structure(bundle)
    count = {"bond": 0, "angle": 0}
    bad = {"bond": [], "angle": []}
    against_ref = {"bond": 0, "angle": 0}
    missing = 0
    worst = {"bond": 0.0, "angle": 0.0}
    cgcd, phis, puckers = [], [], {}
    for m, model in enumerate(st, 1):
        for cid, residues in chains(model):
            for kind, where, ref, value in terms_of_chain(residues, std, nucs):
                try:
                    pts = [residues[r][2][x] for r, x in ref]
                except KeyError:
                    missing += 1
                    continue
                got = measure(kind, pts)
                rkey = (cid, kind, tuple((residues[r][0], x) for r, x in ref))
                want = refv.get(rkey)
                if want is None:
                    want = value
                else:
                    against_ref[kind] += 1
                count[kind] += 1
                worst[kind] = max(worst[kind], abs(got - want))
                tol = max_bond if kind == "bond" else (
                    sugar_angle if sugar_closure([x for _, x in ref]) else max_angle)
                if abs(got - want) > tol:
                    names = "-".join("%s%d" % (x, residues[r][0]) for r, x in ref)
                    bad[kind].append((abs(got - want), m, cid, where, names, got, want))
            for i, (num, name, atoms) in enumerate(residues):
                if base_name(name) != "PRO":
                    continue
                if "CG" in atoms and "CD" in atoms:
                    cgcd.append((float(np.linalg.norm(atoms["CG"] - atoms["CD"])), m, cid, num))
                if i > 0 and residues[i - 1][0] == num - 1 and "C" in residues[i - 1][2]:
                    phis.append((dihedral(residues[i - 1][2]["C"], atoms["N"], atoms["CA"], atoms["C"]), m, cid, num))
                    if "CG" in atoms:
                        puckers[(m, cid, num)] = (dihedral(atoms["N"], atoms["CA"], atoms["CB"], atoms["CG"]),
                                                  phis[-1][0])
    label = (label + ": ") if label else ""
    ok = True
    for kind, tol, unit in (("bond", max_bond, "A"), ("angle", max_angle, "degrees")):
        n, b = count[kind], len(bad[kind])
        share = 100.0 * b / n if n else 0.0
        extra = " (sugar-ring closure %g)" % sugar_angle if kind == "angle" and sugar_angle != max_angle else ""
        out("%s%d conformers, %d %ss (%d against the reference), %d more than %g%s %s off (%.2f %%), largest %.3f"
            % (label, len(st), n, kind, against_ref[kind], b, tol, extra, unit, share, worst[kind]))
        for d, m, cid, where, names, got, want in sorted(bad[kind], reverse=True)[:8]:
            out("  conformer %d chain %s %s %s: %.3f, standard %.3f%s"
                % (m, cid, where[1], names, got, want, pucker_note(puckers.get((m, cid, where[0])))))
        ok = ok and b == 0 and n > 0
    if missing:
        out("%s%d terms with a missing atom left out" % (label, missing))
    if cgcd:
        lo, hi = min(cgcd), max(cgcd)
        out("%sproline CG-CD %.3f - %.3f A over %d rings (conformer %d %s%d shortest, conformer %d %s%d longest)"
            % (label, lo[0], hi[0], len(cgcd), lo[1], lo[2], lo[3], hi[1], hi[2], hi[3]))
        if lo[0] < ring[0] or hi[0] > ring[1]:
            out("%sproline rings not closed (CG-CD outside %g-%g A)" % (label, ring[0], ring[1]))
            ok = False
    if phis:
        inside = [p for p in phis if phi[0] <= p[0] <= phi[1]]
        share = len(inside) / len(phis)
        values = sorted(p[0] for p in phis)
        out("%sproline PHI %.1f .. %.1f degrees, %d of %d within %g..%g (%.1f %%)"
            % (label, values[0], values[-1], len(inside), len(phis), phi[0], phi[1], 100.0 * share))
        if share < phi_share:
            out("%sproline PHI outside %g..%g in more than %.0f %% of the prolines"
                % (label, phi[0], phi[1], 100.0 * (1.0 - phi_share)))
            ok = False
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bundle")
    ap.add_argument("data")
    ap.add_argument("--reference")
    ap.add_argument("--library", default=os.path.join(REPO, "lib", "standard.lib"))
    ap.add_argument("--max-bond", type=float, default=0.05)
    ap.add_argument("--max-angle", type=float, default=5.0)
    ap.add_argument("--sugar-angle", type=float)
    ap.add_argument("--ring", default="1.45,1.60")
    ap.add_argument("--phi", default="-100,-40")
    ap.add_argument("--phi-share", type=float, default=0.95)
    ap.add_argument("--label", default="")
    ap.add_argument("--report-only", action="store_true")
    args = ap.parse_args()
    ok = check(args.bundle, args.data, args.reference, args.library, args.max_bond, args.max_angle,
               args.sugar_angle, tuple(float(x) for x in args.ring.split(",")),
               tuple(float(x) for x in args.phi.split(",")), args.phi_share, args.label)
    return 0 if ok or args.report_only else 1


if __name__ == "__main__":
    sys.exit(main())
