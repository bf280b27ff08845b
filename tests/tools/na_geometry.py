#!/usr/bin/env python3
"""Covalent geometry of the nucleotides of the standard library: usage
na_geometry.py QUARN LIBDIR DATADIR.

quarn checks its library ("library check": no severe inconsistency, no
message about a nucleotide), writes it ("write lib") and builds two
12-nucleotide strands, B-DNA CGCGAATTCGCG and A-RNA CGCGAAUUCGCG with
their 5' and 3' forms, the sugars in the standard pucker of the library
(DELTA, NU2, NU1 of each entry's standard coordinates), written as PDB.
Read here with gemmi and numpy against the ideal coordinates of the
chemical components (chem-comp/{A,C,G,U,DA,DC,DG,DT}.cif), for every
nucleotide entry of the written library and every residue of the strands:
- bonds between heavy atoms within 0.02 A of the component's, hydrogens at
  nuclear distances (C-H 1.08, N-H 1.01, O-H 0.96 A);
- bond angles within 2 degrees of the component's; the ring angles of the
  sugar within 4.5 (the component's sugars are near O4'-endo, the
  library's in a standard pucker, which closes only with some ring angles
  a few degrees wider or narrower);
- the phosphodiester backbone at its survey values instead (Parkinson,
  Vojtechovsky, Clowney, Brunger & Berman 1996, Acta Cryst. D52, 57-64):
  P-O5' 1.593, P-OP1/OP2 1.485 A; C5'-O5'-P 120.9, OP1-P-OP2 119.6,
  O5'-P-OP1/OP2 108.2 degrees (the mean of 110.7 and 105.7); C3'-C4'-C5'
  114.7 (DNA) / 115.2 (RNA), C4'-C5'-O5' 110.2 / 111.5, and the other
  angles at C4' that involve C5' within 4 degrees of the component's;
- the base ring atoms, their substituents and C1' in one plane within
  0.02 A (the methyl protons of thymine left out);
- the hand of C1', C3', C4' (and C2' of ribose) as in the component.
The methylene protons H5'/H5'' and H2'/H2'' are compared by prochirality
(the component files do not label them alike; see na_helix.py).
Exit 0 when all hold, 1 otherwise."""
import math
import os
import sys
import tempfile

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from covalent_check import library_nucleotides  # noqa: E402
from na_helix import angle_lines, dihedral, library_sugars, pro_s  # noqa: E402
from quarn_tools import run_quarn, script_args  # noqa: E402

NUCLEOTIDES = ["A", "C", "G", "U", "DA", "DC", "DG", "DT"]
XH = {"C": 1.08, "N": 1.01, "O": 0.96}
SURVEY_BONDS = {frozenset(("P", "O5'")): 1.593, frozenset(("P", "OP1")): 1.485,
                frozenset(("P", "OP2")): 1.485}
SURVEY_ANGLES = {("C5'", "O5'", "P"): 120.9, ("OP1", "P", "OP2"): 119.6,
                 ("O5'", "P", "OP1"): 108.2, ("O5'", "P", "OP2"): 108.2}
SURVEY_KIND = {"dna": {("C3'", "C4'", "C5'"): 114.7, ("C4'", "C5'", "O5'"): 110.2},
               "rna": {("C3'", "C4'", "C5'"): 115.2, ("C4'", "C5'", "O5'"): 111.5}}
RING = {"C4'", "O4'", "C1'", "C2'", "C3'"}
BACKBONE = {"OP3", "P", "OP1", "OP2", "O5'", "C5'", "C4'", "O4'", "C3'", "O3'", "C2'", "O2'", "C1'",
            "HOP3", "HOP2", "H5'", "H5''", "H4'", "H3'", "HO3'", "H2'", "H2''", "HO2'", "H1'", "HO5'"}
METHYLENE = [("C5'", "O5'", "C4'", "H5'", "H5''"), ("C2'", "C1'", "C3'", "H2'", "H2''")]


def component(data, name):
    """Elements, ideal coordinates and bonds of a chemical component, the
    methylene protons labelled by prochirality (H5' and H2' pro-S)."""
    block = gemmi.cif.read(os.path.join(data, "chem-comp", name + ".cif"))[0]
    atoms = block.find("_chem_comp_atom.", ["atom_id", "type_symbol", "pdbx_model_Cartn_x_ideal",
                                            "pdbx_model_Cartn_y_ideal", "pdbx_model_Cartn_z_ideal"])
    elem, xyz = {}, {}
    for row in atoms:
        a = gemmi.cif.as_string(row[0])
        elem[a] = row[1]
        xyz[a] = np.array([float(row[k]) for k in (2, 3, 4)])
    bonds = [(gemmi.cif.as_string(r[0]), gemmi.cif.as_string(r[1]))
             for r in block.find("_chem_comp_bond.", ["atom_id_1", "atom_id_2"])]
    for centre, first, second, hs, hr in METHYLENE:
        if hr in xyz and not pro_s(xyz, centre, first, second, hs):
            xyz[hs], xyz[hr] = xyz[hr], xyz[hs]
    return elem, xyz, bonds


def angle(a, b, c):
    u, v = a - b, c - b
    return math.degrees(math.acos(max(-1.0, min(1.0, np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))))


def survey(table, key):
    return table.get(key, table.get(tuple(reversed(key))))


def geometry_faults(where, kind, p, comp):
    """Faults of the residue atoms p (name: xyz) against the component."""
    elem, ideal, bonds = comp
    faults = []
    nbrs = {}
    for a, b in bonds:
        if a not in p or b not in p:
            continue
        nbrs.setdefault(a, []).append(b)
        nbrs.setdefault(b, []).append(a)
        d = float(np.linalg.norm(p[a] - p[b]))
        if "H" in (elem[a], elem[b]):
            ref, tol = XH[elem[b] if elem[a] == "H" else elem[a]], 0.002
        else:
            ref, tol = SURVEY_BONDS.get(frozenset((a, b)), float(np.linalg.norm(ideal[a] - ideal[b]))), 0.02
        if abs(d - ref) > tol:
            faults.append("%s: bond %s-%s %.3f, ideal %.3f" % (where, a, b, d, ref))
    for b, nb in nbrs.items():
        for i in range(len(nb)):
            for j in range(i + 1, len(nb)):
                a, c = nb[i], nb[j]
                ref, tol = angle(ideal[a], ideal[b], ideal[c]), 2.0
                if {a, b, c} <= RING:
                    tol = 4.5
                if b == "C4'" and "C5'" in (a, c):
                    tol = 4.0
                ref = survey(SURVEY_ANGLES, (a, b, c)) or survey(SURVEY_KIND[kind], (a, b, c)) or ref
                g = angle(p[a], p[b], p[c])
                if abs(g - ref) > tol:
                    faults.append("%s: angle %s-%s-%s %.1f, ideal %.1f" % (where, a, b, c, g, ref))
    base = [a for a in p if a not in BACKBONE and not a.startswith("H7") and a in elem] + ["C1'"]
    pts = np.array([p[a] for a in base])
    normal = np.linalg.svd(pts - pts.mean(axis=0))[2][2]
    off = float(np.max(np.abs((pts - pts.mean(axis=0)) @ normal)))
    if off > 0.02:
        faults.append("%s: base and C1' not planar (%.3f A)" % (where, off))
    glyn = "N9" if "N9" in p else "N1"
    centres = [("C1'", "O4'", "C2'", glyn), ("C3'", "C4'", "C2'", "O3'"), ("C4'", "O4'", "C3'", "C5'")]
    if kind == "rna":
        centres.append(("C2'", "C1'", "C3'", "O2'"))
    for c, x, y, z in centres:
        vol = lambda q: float(np.dot(q[x] - q[c], np.cross(q[y] - q[c], q[z] - q[c])))
        if vol(p) * vol(ideal) <= 0.0:
            faults.append("%s: wrong hand at %s" % (where, c))
    return faults


def library_residues(path):
    """{entry name: {atom name: xyz}} of the residue-proper atoms of the
    nucleotide entries of a library file (real atoms only)."""
    return {name: {a: x for a, x in xyz.items() if a[0] not in "+-"}
            for name, (xyz, _) in library_nucleotides(path).items()}


def strand(kind):
    names = [("D" + b if kind == "dna" else b.replace("T", "U")) for b in "CGCGAATTCGCG"]
    names[0] += "+"
    names[-1] += "-"
    return names


# Backbone and glycosidic torsions of the strands (those of naform).
HELIX = {"dna": {"ZETA": -90.6, "ALPHA": -47.7, "BETA": -152.0, "GAMMA": 36.9, "EPSI": 153.7, "CHI": -98.0},
         "rna": {"ZETA": -73.8, "ALPHA": -69.3, "BETA": 177.2, "GAMMA": 52.5, "EPSI": -155.6, "CHI": -158.0}}


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    comps = {n: component(data, n) for n in NUCLEOTIDES}
    sugars = library_sugars(os.path.join(lib, "standard.lib"))
    faults = []
    with tempfile.TemporaryDirectory() as work:
        lines = ["library check", "write lib na.lib"]
        for kind in ("dna", "rna"):
            names = strand(kind)
            with open(os.path.join(work, kind + ".seq"), "w") as f:
                f.write("\n".join([names[0] + " 1"] + names[1:]) + "\n")
            with open(os.path.join(work, kind + ".ang"), "w") as f:
                f.write("\n".join(angle_lines(HELIX[kind], names, sugars)) + "\n")
            lines += ["read seq %s.seq" % kind, "read ang %s.ang" % kind, "write pdb %s.pdb" % kind]
        p = run_quarn(quarn, lib, work, lines)
        out = p.stdout + p.stderr
        if p.returncode != 0 or "ERROR" in out:
            print(out[-3000:])
            return 1
        if "No severe library inconsistencies found." not in out:
            faults.append("library check: severe inconsistencies")
        for n in NUCLEOTIDES:
            for form in (n, n + "+", n + "-"):
                if "Residue %s:\n " % form in out and "Residue %s:\n\n" % form not in out:
                    faults.append("library check: messages for %s" % form)
        written = library_residues(os.path.join(work, "na.lib"))
        checked = 0
        for name, atoms in sorted(written.items()):
            parent = name.rstrip("+-")
            faults += geometry_faults("library " + name, "dna" if parent.startswith("D") else "rna",
                                      atoms, comps[parent])
            checked += 1
        residues = 0
        for kind in ("dna", "rna"):
            st = gemmi.read_structure(os.path.join(work, kind + ".pdb"))
            for res in st[0][0]:
                parent = res.name.strip().rstrip("+-")
                atoms = {a.name: np.array(a.pos.tolist()) for a in res}
                faults += geometry_faults("%s %s%d" % (kind, parent, res.seqid.num), kind, atoms, comps[parent])
                residues += 1
                # the sugar of the strand in the library's pucker
                t = dihedral(atoms["C4'"], atoms["C3'"], atoms["C2'"], atoms["C1'"])
                want = sugars[strand(kind)[res.seqid.num - 1]]["NU2"]
                if abs((t - want + 180.0) % 360.0 - 180.0) > 0.5:
                    faults.append("%s %s%d: NU2 %.1f, library %.1f" % (kind, parent, res.seqid.num, t, want))
        print("na_geometry: %d library entries and %d strand residues checked" % (checked, residues))
    for f in faults:
        print("na_geometry: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
