#!/usr/bin/env python3
"""Generate the standard residue library lib/standard.lib.

Sources:
  * the standard geometry of the amino acids (geometry/amino-acids.csv, the
    bond-length and bond-angle targets of the residues in refinement, with
    nuclear hydrogen distances; geometry/peptide.csv, the peptide unit):
    bond lengths and angles of the amino acids;
  * wwPDB chemical components (chem-comp/*.cif): atoms, elements, bonds and
    ideal coordinates of the amino acids and nucleotides (the amino acids'
    torsion angles, hands and hydrogen names; the nucleotides' covalent
    geometry, the torsions of the sugar ring from the standard puckers);
  * BMRB shift statistics (shift-statistics/{aa,rna,dna}_filt.csv): the
    CSTABLE section;
  * the tables in this file: atom types, radii, hydrogen-bond classes, masses,
    atom order, dihedral angles, pseudo atoms, variants and spectrum types.

The closure bounds of the nucleotides' sugar rings, which follow from the
same standard coordinates, are the table of the macro lib/macro/naring.qrn;
the generator writes that table too (when it writes lib/standard.lib).

Usage:
  make_stdlib.py [--data DIR] [--output FILE]   write the library
  make_stdlib.py [--data DIR] --check           self-checks, then compare a fresh
                                                generation with the committed file
                                                (and the closure table of naring)
  make_stdlib.py --ring-family [D1,D2,D3]       the closure angles at O4' and C4' of the
                                                sugar rings the tree admits, by phase

The data directory defaults to $QUARN_DATA_DIR when that is set, else to data/
of the repository.
Standard library only; the output is deterministic.
"""

import argparse
import csv
import math
import os
import re
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DATA = os.environ.get("QUARN_DATA_DIR") or os.path.join(REPO, "data")
DEFAULT_OUTPUT = os.path.join(REPO, "lib", "standard.lib")

CORR14 = 0.10

# ---------------------------------------------------------------------------
# Atom types. Radius = half of the closest approach allowed by the repulsion
# check (lower limit of a pair = sum of the two radii). Hydrogen-bond class:
# +1 polar (exchangeable) hydrogen, -1 acceptor, 0 none; a donor hydrogen and
# an acceptor get a fixed lower limit of their own instead of the radius sum.
# name, radius, hb class, element code, mass
ATOM_TYPES = [
    ("H_ALI", 1.00, 0, 1, 1.0080),    # hydrogen on aliphatic carbon
    ("H_ARO", 1.00, 0, 1, 1.0080),    # hydrogen on aromatic carbon
    ("H_AMI", 0.95, 1, 1, 1.0080),    # hydrogen on nitrogen
    ("H_OXY", 0.95, 1, 1, 1.0080),    # hydroxyl hydrogen
    ("H_SUL", 1.00, 1, 1, 1.0080),    # thiol hydrogen
    ("C_ALI", 1.55, 0, 6, 12.0110),   # sp3 carbon
    ("C_ARO", 1.55, 0, 6, 12.0110),   # aromatic carbon
    ("C_BYL", 1.50, 0, 6, 12.0110),   # carbonyl, carboxyl, amide, guanidinium carbon
    ("N_AMI", 1.45, 0, 7, 14.0070),   # amide nitrogen (backbone, Asn, Gln)
    ("N_AMO", 1.45, 0, 7, 14.0070),   # amino / ammonium nitrogen
    ("N_GUA", 1.45, 0, 7, 14.0070),   # guanidinium nitrogen
    ("N_ARO", 1.45, 0, 7, 14.0070),   # aromatic nitrogen carrying a hydrogen
    ("N_ACC", 1.45, -1, 7, 14.0070),  # aromatic nitrogen without hydrogen (acceptor)
    ("O_BYL", 1.30, -1, 8, 15.9990),  # carbonyl and carboxylate oxygen
    ("O_HYD", 1.30, -1, 8, 15.9990),  # hydroxyl oxygen
    ("S_SUL", 1.65, 0, 16, 32.0600),  # sulfur
    ("PSEUD", 0.00, 0, 0, 0.0000),    # pseudo atom
    ("DUMMY", 0.00, 0, 200, 1.0000),  # dummy atom (linkers)
    ("P_PHO", 1.70, 0, 15, 30.9738),  # phosphate phosphorus
]
TYPE_INDEX = {t[0]: i + 1 for i, t in enumerate(ATOM_TYPES)}
TYPE_ELEMENT = {t[0]: t[3] for t in ATOM_TYPES}

# Bond lengths of hydrogens at nuclear (not X-ray) distances, by heavy element.
XH_LENGTH = {"C": 1.08, "N": 1.01, "O": 0.96, "S": 1.34}
TETRAHEDRAL = math.acos(-1.0 / 3.0)

# Covalent geometry of the amino acids: the table geometry/amino-acids.csv
# (bond-length and bond-angle targets of the residues used in structure
# refinement, hydrogens at their nuclear distances) and geometry/peptide.csv
# (the peptide unit of residues in a chain: backbone bonds and angles and
# those across the peptide bond, Engh & Huber); see data/README.md. The
# residue table holds the free residue (charged amine and carboxylate):
# its amine gives the N-terminal forms, its carboxylate the C-terminal
# forms; the peptide unit gives the backbone of every other residue.
GEOMETRY_TABLE = os.path.join("geometry", "amino-acids.csv")
PEPTIDE_TABLE = os.path.join("geometry", "peptide.csv")
# The asparagine entry of the table is of an older layout: it describes the
# residue in a chain and gives no nuclear hydrogen distances. Those come
# from glutamine (ANALOG, atom names mapped), the N-terminal amine and the
# C-terminal carboxylate from alanine (TERMINAL_FROM).
ANALOG = {"ASN": ("GLN", {"CG": "CD", "OD1": "OE1", "ND2": "NE2", "HD21": "HE21", "HD22": "HE22"})}
TERMINAL_FROM = {"ASN": "ALA"}
# Atom names of the residue table that differ from the library's (the two
# hydrogens of CG1 of isoleucine, whose targets are alike).
TABLE_NAMES = {"ILE": {"HG12": "HG11", "HG13": "HG12"}}
# Nuclear distance of a hydroxyl hydrogen of a protonated carboxyl (ASPH,
# GLUH): that of the table's hydroxyl groups.
HYDROXYL = ("SER", "OG", "HG")
# The N-terminal amine: atoms whose bonds and angles at N come from the
# amine of the residue table (named H, H2, H3 there).
AMINE_H = {"H1": "H", "H2": "H2", "H3": "H3"}
# Proline ring: the library stands in the C-gamma-endo pucker (CHI1 about
# +30 degrees, PHI near -75), the commonest of proteins; the closure of the
# ring in calculations (calc/ring_closure.h) admits the C-gamma-exo pucker
# (CHI1 about -30) as well.
PRO_CHI1 = 30.0
# Self-check: the generated bonds and angles within these of the standard
# (the last bond of a ring closes with what is left).
BOND_SPAN = 0.01
ANGLE_SPAN = 1.5
# ---------------------------------------------------------------------------
# Residue side chains: atoms between HA (HA2/HA3/QA for glycine) and C, in the
# order of the entry. Every rigid part moved by a dihedral angle follows its
# axis atom as one contiguous run; pseudo atoms follow their members.
SIDE = {
    "ALA": "CB HB1 HB2 HB3 QB",
    "ARG": "CB HB2 HB3 QB CG HG2 HG3 QG CD HD2 HD3 QD NE HE CZ "
           "NH1 HH11 HH12 QH1 NH2 HH21 HH22 QH2 QQH",
    "ASN": "CB HB2 HB3 QB CG OD1 ND2 HD21 HD22 QD2",
    "ASP": "CB HB2 HB3 QB CG OD1 OD2 HD2",
    "CYS": "CB HB2 HB3 QB SG HG",
    "GLN": "CB HB2 HB3 QB CG HG2 HG3 QG CD OE1 NE2 HE21 HE22 QE2",
    "GLU": "CB HB2 HB3 QB CG HG2 HG3 QG CD OE1 OE2 HE2",
    "GLY": "",
    "HIS": "CB HB2 HB3 QB CG ND1 HD1 CE1 HE1 NE2 HE2 CD2 HD2",
    "ILE": "CB HB CG1 HG12 HG13 QG1 CD1 HD11 HD12 HD13 QD1 CG2 HG21 HG22 HG23 QG2",
    "LEU": "CB HB2 HB3 QB CG HG CD1 HD11 HD12 HD13 QD1 CD2 HD21 HD22 HD23 QD2 QQD",
    "LYS": "CB HB2 HB3 QB CG HG2 HG3 QG CD HD2 HD3 QD CE HE2 HE3 QE NZ HZ1 HZ2 HZ3 QZ",
    "MET": "CB HB2 HB3 QB CG HG2 HG3 QG SD CE HE1 HE2 HE3 QE",
    "PHE": "CB HB2 HB3 QB CG CD1 HD1 CE1 HE1 CZ HZ CE2 HE2 CD2 HD2 QD QE QR",
    "PRO": "CB HB2 HB3 QB CG HG2 HG3 QG",
    "SER": "CB HB2 HB3 QB OG HG",
    "THR": "CB HB OG1 HG1 CG2 HG21 HG22 HG23 QG2",
    "TRP": "CB HB2 HB3 QB CG CD1 HD1 NE1 HE1 CE2 CZ2 HZ2 CH2 HH2 CZ3 HZ3 CE3 HE3 CD2",
    "TYR": "CB HB2 HB3 QB CG CD1 HD1 CE1 HE1 CZ OH HH CE2 HE2 CD2 HD2 QD QE QR",
    "VAL": "CB HB CG1 HG11 HG12 HG13 QG1 CG2 HG21 HG22 HG23 QG2 QQG",
}

# Pseudo atoms: name -> members (atoms or pseudo atoms of the same residue).
PSEUDO = {
    "GLY": {"QA": "HA2 HA3"},
    "ALA": {"QB": "HB1 HB2 HB3"},
    "ARG": {"QB": "HB2 HB3", "QG": "HG2 HG3", "QD": "HD2 HD3",
            "QH1": "HH11 HH12", "QH2": "HH21 HH22", "QQH": "QH1 QH2"},
    "ASN": {"QB": "HB2 HB3", "QD2": "HD21 HD22"},
    "ASP": {"QB": "HB2 HB3"},
    "CYS": {"QB": "HB2 HB3"},
    "GLN": {"QB": "HB2 HB3", "QG": "HG2 HG3", "QE2": "HE21 HE22"},
    "GLU": {"QB": "HB2 HB3", "QG": "HG2 HG3"},
    "HIS": {"QB": "HB2 HB3"},
    "ILE": {"QG1": "HG12 HG13", "QD1": "HD11 HD12 HD13", "QG2": "HG21 HG22 HG23"},
    "LEU": {"QB": "HB2 HB3", "QD1": "HD11 HD12 HD13", "QD2": "HD21 HD22 HD23",
            "QQD": "QD1 QD2"},
    "LYS": {"QB": "HB2 HB3", "QG": "HG2 HG3", "QD": "HD2 HD3", "QE": "HE2 HE3",
            "QZ": "HZ1 HZ2 HZ3"},
    "MET": {"QB": "HB2 HB3", "QG": "HG2 HG3", "QE": "HE1 HE2 HE3"},
    "PHE": {"QB": "HB2 HB3", "QD": "HD1 HD2", "QE": "HE1 HE2", "QR": "QD QE HZ"},
    "PRO": {"QB": "HB2 HB3", "QG": "HG2 HG3", "QD": "HD2 HD3"},
    "SER": {"QB": "HB2 HB3"},
    "THR": {"QG2": "HG21 HG22 HG23"},
    "TRP": {"QB": "HB2 HB3"},
    "TYR": {"QB": "HB2 HB3", "QD": "HD1 HD2", "QE": "HE1 HE2", "QR": "QD QE"},
    "VAL": {"QG1": "HG11 HG12 HG13", "QG2": "HG21 HG22 HG23", "QQG": "QG1 QG2"},
}

# Side-chain dihedral angles (name, four atoms); the moved part is found from
# the bonds and must be a contiguous run after the third atom.
CHI = {
    "ARG": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD"), ("CHI3", "CB CG CD NE"),
            ("CHI4", "CG CD NE CZ"), ("CHI5", "CD NE CZ NH1")],
    "ASN": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG OD1")],
    "ASP": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG OD1"), ("CHI3", "CB CG OD2 HD2")],
    "CYS": [("CHI1", "N CA CB SG"), ("CHI2", "CA CB SG HG")],
    "GLN": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD"), ("CHI3", "CB CG CD OE1")],
    "GLU": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD"), ("CHI3", "CB CG CD OE1"),
            ("CHI4", "CG CD OE2 HE2")],
    "HIS": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG ND1")],
    "ILE": [("CHI1", "N CA CB CG1"), ("CHI2", "CA CB CG1 CD1")],
    "LEU": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD1")],
    "LYS": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD"), ("CHI3", "CB CG CD CE"),
            ("CHI4", "CG CD CE NZ"), ("CHI5", "CD CE NZ HZ1")],
    "MET": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG SD"), ("CHI3", "CB CG SD CE")],
    "PHE": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD1")],
    "PRO": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD")],
    "SER": [("CHI1", "N CA CB OG"), ("CHI2", "CA CB OG HG")],
    "THR": [("CHI1", "N CA CB OG1"), ("CHI21", "CA CB OG1 HG1")],
    "TRP": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD1")],
    "TYR": [("CHI1", "N CA CB CG"), ("CHI2", "CA CB CG CD1"), ("CHI6", "CE1 CZ OH HH")],
    "VAL": [("CHI1", "N CA CB CG1")],
}

# Atoms of the chemical component that the standard form of the residue
# lacks (the carboxylate groups are charged; ASPH and GLUH keep the proton).
DEFAULT_DROP = {"ASP": ("HD2",), "GLU": ("HE2",)}

# Ring-closing bonds left open in the torsion-angle tree.
OPEN_BONDS = {"PRO": [("CG", "CD")]}

# Aromatic rings (planarity check): ring atoms plus their direct substituents.
RINGS = {
    "PHE": "CB CG CD1 CD2 CE1 CE2 CZ HD1 HD2 HE1 HE2 HZ",
    "TYR": "CB CG CD1 CD2 CE1 CE2 CZ OH HD1 HD2 HE1 HE2",
    "TRP": "CB CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2 HD1 HE1 HE3 HZ2 HZ3 HH2",
    "HIS": "CB CG ND1 CD2 CE1 NE2 HD2 HE1",
}

# Shift-statistics rows of groups: CSV atom name -> library atom.
CS_GROUPS = {
    ("ALA", "MB"): "QB", ("ILE", "MG"): "QG2", ("ILE", "MD"): "QD1",
    ("LEU", "MD1"): "QD1", ("LEU", "MD2"): "QD2", ("VAL", "MG1"): "QG1",
    ("VAL", "MG2"): "QG2", ("THR", "MG"): "QG2", ("MET", "ME"): "QE",
    ("LYS", "QZ"): "QZ", ("DT", "M7"): "Q7",
}

STANDARD = sorted(SIDE)


# ---------------------------------------------------------------------------
# Vector helpers
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def norm(a): return math.sqrt(dot(a, a))
def unit(a): return mul(a, 1.0 / norm(a))
def dist(a, b): return norm(sub(a, b))


def angle(a, b, c):
    u, v = unit(sub(a, b)), unit(sub(c, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot(u, v)))))


def torsion(a, b, c, d):
    b1, b2, b3 = sub(b, a), sub(c, b), sub(d, c)
    n1, n2 = cross(b1, b2), cross(b2, b3)
    return math.degrees(math.atan2(dot(cross(n1, n2), unit(b2)), dot(n1, n2)))


def place(a, b, c, length, ang, tor):
    """Position of d with |cd| = length, angle bcd = ang, torsion abcd = tor."""
    ang, tor = math.radians(ang), math.radians(tor)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    d2 = (-length * math.cos(ang), length * math.sin(ang) * math.cos(tor),
          length * math.sin(ang) * math.sin(tor))
    return add(c, add(mul(bc, d2[0]), add(mul(m, d2[1]), mul(n, d2[2]))))


def rotate(x, axis, phi):
    """Right-handed rotation of vector x about unit axis by phi (radians)."""
    c, s = math.cos(phi), math.sin(phi)
    return add(add(mul(x, c), mul(cross(axis, x), s)), mul(axis, dot(axis, x) * (1 - c)))


def xh3(a, c, r, d, theta):
    """Symmetric XH3 group at c bonded to a: first hydrogen in the half plane
    of r, the others turned by +-120 degrees about the a-c axis."""
    e1 = unit(sub(c, a))
    e2 = unit(cross(e1, sub(r, c)))
    e3 = cross(e2, e1)
    r1 = add(c, mul(add(mul(e3, math.sin(theta)), mul(e1, -math.cos(theta))), d))
    return [r1, add(c, rotate(sub(r1, c), e1, 2 * math.pi / 3)),
            add(c, rotate(sub(r1, c), e1, -2 * math.pi / 3))]


def chiral(center, a, b, c):
    return dot(sub(a, center), cross(sub(b, center), sub(c, center)))


# ---------------------------------------------------------------------------
# Chemical-component reader (only the two loops needed)
def read_cif(path):
    atoms, bonds = {}, []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i].strip() == "loop_":
            cols = []
            i += 1
            while i < len(lines) and lines[i].startswith("_"):
                cols.append(lines[i].strip())
                i += 1
            rows = []
            while i < len(lines) and lines[i].strip() and not lines[i].startswith(("#", "loop_", "_")):
                rows.append(lines[i].split())
                i += 1
            if cols and cols[0].startswith("_chem_comp_atom."):
                c = {n.split(".")[1]: k for k, n in enumerate(cols)}
                for r in rows:
                    atoms[r[c["atom_id"]].strip('"')] = (
                        r[c["type_symbol"]],
                        tuple(float(r[c["pdbx_model_Cartn_%s_ideal" % x]]) for x in "xyz"))
            elif cols and cols[0].startswith("_chem_comp_bond."):
                c = {n.split(".")[1]: k for k, n in enumerate(cols)}
                for r in rows:
                    bonds.append((r[c["atom_id_1"]].strip('"'), r[c["atom_id_2"]].strip('"')))
            continue
        i += 1
    return atoms, bonds


# ---------------------------------------------------------------------------
# Entry construction
class Entry:
    def __init__(self, name):
        self.name = name
        self.atoms = []      # dicts: name, type, xyz, bonds (names with -/+), pseudo
        self.angles = []     # (name, [refs], last ref or None)
        self.first = self.last = 0
        self.parent = None   # residue whose shift statistics apply
        self.kind = "aa"
        self.geo, self.nterm, self.cterm = None, False, False

    def index(self, ref):
        """1-based position of an atom reference (-X leading, +X trailing)."""
        if ref.startswith("="):
            rng = range(self.first - 1, self.last)
            ref = ref[1:]
        elif ref.startswith("-"):
            rng = range(0, self.first - 1)
            ref = ref[1:]
        elif ref.startswith("+"):
            rng = range(self.last, len(self.atoms))
            ref = ref[1:]
        else:
            rng = range(self.first - 1, self.last)
        for k in rng:
            if self.atoms[k]["name"] == ref:
                return k + 1
        raise KeyError("%s: no atom %s" % (self.name, ref))


def atom_type(name, elem, res, bonded, variant_acceptors):
    if elem == "H":
        h = bonded[0]
        if h["elem"] == "N": return "H_AMI"
        if h["elem"] == "O": return "H_OXY"
        if h["elem"] == "S": return "H_SUL"
        return "H_ARO" if h["type"] == "C_ARO" else "H_ALI"
    if elem == "S": return "S_SUL"
    if elem == "O":
        return "O_HYD" if name in ("OG", "OG1", "OH") else "O_BYL"
    if elem == "N":
        if name in variant_acceptors: return "N_ACC"
        if (res == "HIS" and name in ("ND1", "NE2")) or name == "NE1": return "N_ARO"
        if res == "ARG" and name in ("NE", "NH1", "NH2"): return "N_GUA"
        if name == "NZ" or name == "N*": return "N_AMO"
        return "N_AMI"
    if elem == "C":
        if name == "C" or (res in ("ASP", "ASN") and name == "CG") or \
           (res in ("GLU", "GLN") and name == "CD") or (res == "ARG" and name == "CZ"):
            return "C_BYL"
        if res in ("PHE", "TYR", "TRP", "HIS") and name not in ("CA", "CB"):
            return "C_ARO"
        return "C_ALI"
    raise ValueError(name)


def key2(a, b):
    return (a, b) if a <= b else (b, a)


def key3(a, b, c):
    return (a, b, c) if a <= c else (c, b, a)


def read_targets(data):
    """The residue table: {residue: ({bond key: (value, nucleus or None)},
    {angle key: (value, esd)})}, and the peptide unit: {(residue or "*",
    key): (value, esd)}."""
    res = {}
    with open(os.path.join(data, GEOMETRY_TABLE)) as f:
        for r in csv.DictReader(f):
            b, a = res.setdefault(r["residue"], ({}, {}))
            if r["atom_3"]:
                a[key3(r["atom_1"], r["atom_2"], r["atom_3"])] = (float(r["value"]), float(r["esd"]))
            else:
                nuc = float(r["nucleus"]) if r["nucleus"] else None
                b[key2(r["atom_1"], r["atom_2"])] = (float(r["value"]), nuc)
    pep = {}
    with open(os.path.join(data, PEPTIDE_TABLE)) as f:
        for r in csv.DictReader(f):
            k = key3(r["atom_1"], r["atom_2"], r["atom_3"]) if r["atom_3"] else key2(r["atom_1"], r["atom_2"])
            pep[(r["residue"], k)] = (float(r["value"]), float(r["esd"]))
    return res, pep


class Geometry:
    """Bond lengths and angles of one residue form: the peptide unit for the
    backbone of a residue in a chain, the free residue's amine (nterm) and
    carboxylate (cterm) for the terminal forms, the residue table for the
    rest; acid: the carboxyl group of the neutral acid (ASPH, GLUH) from the
    chemical component's ideal coordinates. Hydrogens at nuclear distances.
    Angles come with their standard deviations (angle_esd)."""

    def __init__(self, tables, res, nterm=False, cterm=False, acid=None):
        self.res, self.nterm, self.cterm = res, nterm, cterm
        self.table, self.pep = tables
        self.acid = acid or {}

    def peptide(self, key, res=None):
        for r in (res or self.res, "*"):
            if (r, key) in self.pep:
                return self.pep[(r, key)]
        return None

    def _table(self, kind, names, res=None):
        res = res or self.res
        names = [TABLE_NAMES.get(res, {}).get(n, n) for n in names]
        key = key2(*names) if kind == 0 else key3(*names)
        row = self.table[res][kind].get(key)
        if row is None and res in ANALOG:
            other, amap = ANALOG[res]
            row = self._table(kind, [amap.get(n, n) for n in names], other)
        if row is None:
            raise KeyError("%s: no %s %s in %s" % (res, ("bond", "angle")[kind], "-".join(names), GEOMETRY_TABLE))
        return row

    def _terminal(self, names):
        """True for the bonds and angles of a terminal group of this form."""
        s = set(names)
        if self.nterm and "N" in s and (len(names) == 2 or names[1] == "N"):
            return True
        return self.cterm and "C" in s and (len(names) == 2 or names[1] == "C")

    def _lookup(self, names):
        """(value, esd or nucleus) of a bond (two names) or angle (three)."""
        kind = len(names) - 2
        key = key2(*names) if kind == 0 else key3(*names)
        if key in self.acid:
            return self.acid[key]
        if self.nterm:
            names = [AMINE_H.get(x, x) for x in names]
        if self._terminal(names):
            res = TERMINAL_FROM.get(self.res, self.res)
            try:
                return self._table(kind, names, res)
            except KeyError:
                # the table's proline is the neutral imino acid (one
                # hydrogen on N); the library's N-terminal proline is the
                # ammonium ion, whose hydrogens take the values of
                # alanine's amine, at CD as at CA
                if res == "PRO" and {"H2", "H3"} & set(names):
                    return self._table(kind, ["CA" if n == "CD" else n for n in names], "ALA")
                raise
        p = self.peptide(key)
        if p is not None:
            # the peptide unit's hydrogen distance is nuclear
            return (p[0], p[0]) if kind == 0 else p
        if kind == 0 and self.acid and {"HD2", "HE2"} & set(names):
            return self._table(0, HYDROXYL[1:], HYDROXYL[0])
        return self._table(kind, names)

    def bond(self, a, b):
        value, nuc = self._lookup((a, b))
        if a[0] != "H" and b[0] != "H":
            return value
        if nuc is None and self.res in ANALOG:
            other, amap = ANALOG[self.res]
            nuc = self._table(0, (amap.get(a, a), amap.get(b, b)), other)[1]
        if nuc is None:
            raise KeyError("%s: no nuclear distance of %s-%s" % (self.res, a, b))
        return nuc

    def angle(self, a, b, c):
        return self._lookup((a, b, c))[0]

    def angle_esd(self, a, b, c):
        return self._lookup((a, b, c))[1]

    def carbonyl(self):
        """CA-C, C=O and CA-C-O of the peptide unit, common to all residues,
        so that consecutive residues share one carbonyl geometry."""
        return (self.peptide(key2("CA", "C"), "*")[0], self.peptide(key2("C", "O"), "*")[0],
                self.peptide(key3("CA", "C", "O"), "*")[0])

    def link(self, res=None):
        """C-N, CA-C-N and C-N-CA of the peptide bond to a residue res."""
        res = res or self.res
        return (self.peptide(key2("-C", "N"), res)[0], self.peptide(key3("CA", "C", "+N"), "*")[0],
                self.peptide(key3("-C", "N", "CA"), res)[0])


def acid_geometry(res, cif_atoms):
    """Bonds and angles of the carboxyl group of a neutral acid from the
    ideal coordinates of its chemical component (the residue table holds
    the carboxylate): {key: (value, esd)}, the esd that of the table's
    carboxylate angles."""
    c, o1, o2, h = {"ASP": ("CG", "OD1", "OD2", "HD2"), "GLU": ("CD", "OE1", "OE2", "HE2")}[res]
    b = {"ASP": "CB", "GLU": "CG"}[res]
    x = {a: cif_atoms[a][1] for a in (b, c, o1, o2, h)}
    out = {key2(c, o1): (dist(x[c], x[o1]), None), key2(c, o2): (dist(x[c], x[o2]), None)}
    for t in ((b, c, o1), (b, c, o2), (o1, c, o2), (c, o2, h)):
        out[key3(*t)] = (angle(*[x[a] for a in t]), 1.5)
    return out


def two_angle_place(p, s0, s1, length, a0, a1, sign):
    """Point at distance length from p whose angles s0-p-x and s1-p-x are a0
    and a1 (degrees), on the side of the plane (s0, p, s1) given by sign;
    in that plane where the angles cannot both be met."""
    u0, u1 = unit(sub(s0, p)), unit(sub(s1, p))
    c01 = dot(u0, u1)
    w = cross(u0, u1)
    c0, c1 = math.cos(math.radians(a0)), math.cos(math.radians(a1))
    det = 1.0 - c01 * c01
    alpha = (c0 - c1 * c01) / det
    beta = (c1 - c0 * c01) / det
    inplane = add(mul(u0, alpha), mul(u1, beta))
    g2 = (1.0 - dot(inplane, inplane)) / dot(w, w)
    gamma = math.sqrt(max(g2, 0.0)) * (1.0 if sign > 0 else -1.0)
    return add(p, mul(unit(add(inplane, mul(w, gamma))), length))


def pattern_search(cost, p, step=2.0, tiny=1e-6):
    """Minimum of cost near p by a compass search; returns (p, cost)."""
    p = list(p)
    best = cost(p)
    while step > tiny:
        moved = False
        for k in range(len(p)):
            for d in (step, -step):
                q = list(p)
                q[k] += d
                c = cost(q)
                if c < best:
                    p, best, moved = q, c, True
        if not moved:
            step *= 0.5
    return p, best


def least_squares(residuals, p, iterations=50):
    """Damped Gauss-Newton (Levenberg-Marquardt) minimum of the sum of
    squares of residuals(p) near p, numerical derivatives; returns p."""
    p = list(p)
    lam = 1e-3
    r = residuals(p)
    f = sum(v * v for v in r)
    for _ in range(iterations):
        n = len(p)
        jac = []
        for k in range(n):
            q = list(p)
            q[k] += 1e-6
            rq = residuals(q)
            jac.append([(a - b) / 1e-6 for a, b in zip(rq, r)])
        jtj = [[sum(jac[i][m] * jac[j][m] for m in range(len(r))) for j in range(n)] for i in range(n)]
        jtr = [sum(jac[i][m] * r[m] for m in range(len(r))) for i in range(n)]
        improved = False
        while lam < 1e8:
            a = [row[:] + [-jtr[i]] for i, row in enumerate(jtj)]
            for i in range(n):
                a[i][i] += lam * (jtj[i][i] + 1e-9)
            step = solve(a)
            q = [pi + si for pi, si in zip(p, step)]
            rq = residuals(q)
            fq = sum(v * v for v in rq)
            if fq < f:
                p, r, f, improved = q, rq, fq, True
                lam = max(lam / 10.0, 1e-9)
                break
            lam *= 10.0
        if not improved or f < 1e-16:
            break
    return p


def solve(a):
    """Solution of the augmented linear system a (n rows of n + 1)."""
    n = len(a)
    for i in range(n):
        piv = max(range(i, n), key=lambda k: abs(a[k][i]))
        a[i], a[piv] = a[piv], a[i]
        for k in range(i + 1, n):
            f = a[k][i] / a[i][i]
            for j in range(i, n + 1):
                a[k][j] -= f * a[i][j]
    x = [0.0] * n
    for i in range(n - 1, -1, -1):
        x[i] = (a[i][n] - sum(a[i][j] * x[j] for j in range(i + 1, n))) / a[i][i]
    return x


def planar_group(res, atoms, nbr, geo, ref):
    """In-plane coordinates {atom: (u, v)} of the planar group of an
    aromatic side chain (ring atoms and their substituents, RINGS), its
    bonds and angles as near the table as their standard deviations
    allow (bonds 0.01 A); the start and the hand are those of the
    component's ideal coordinates in their least-squares plane."""
    group = [a for a in RINGS[res].split() if a in atoms]
    pts = [ref[a] for a in group]
    cen = mul(tuple(map(sum, zip(*pts))), 1.0 / len(pts))
    q = [sub(p, cen) for p in pts]
    m = [[sum(p[i] * p[j] for p in q) for j in range(3)] for i in range(3)]
    normal = (1.0, 1.0, 1.0)
    for _ in range(200):
        normal = unit(solve3(m, normal))
    e1 = unit(sub(ref[group[1]], ref[group[0]]))
    e1 = unit(sub(e1, mul(normal, dot(e1, normal))))
    e2 = cross(normal, e1)
    start = []
    for p in q:
        start += [dot(p, e1), dot(p, e2)]
    inset = set(group)
    bonds = [(a, b) for a in group for b in nbr[a] if b in inset and a < b]
    angles = [(a, c, b) for c in group for a in nbr[c] for b in nbr[c]
              if a in inset and b in inset and a < b]
    idx = {a: i for i, a in enumerate(group)}
    targets_b = [(idx[a], idx[b], geo.bond(a, b), 0.01) for a, b in bonds]
    targets_a = [(idx[a], idx[c], idx[b], geo.angle(a, c, b), geo.angle_esd(a, c, b)) for a, c, b in angles]

    def residuals(p):
        xy = [(p[2 * i], p[2 * i + 1]) for i in range(len(group))]
        out = []
        for i, j, d0, s in targets_b:
            out.append((math.hypot(xy[i][0] - xy[j][0], xy[i][1] - xy[j][1]) - d0) / s)
        for i, c, j, g0, s in targets_a:
            u = (xy[i][0] - xy[c][0], xy[i][1] - xy[c][1])
            v = (xy[j][0] - xy[c][0], xy[j][1] - xy[c][1])
            g = math.degrees(math.atan2(abs(u[0] * v[1] - u[1] * v[0]), u[0] * v[0] + u[1] * v[1]))
            out.append((g - g0) / s)
        return out
    p = least_squares(residuals, start)
    return {a: (p[2 * i], p[2 * i + 1]) for i, a in enumerate(group)}


def regular_coordinates(res, cif_atoms, atoms, bonds, geo, nterm, cterm):
    """Coordinates of the residue-proper atoms (no pseudo atoms, no
    hydrogens on N) with the bond lengths and angles of geo, in the frame
    of the component's ideal coordinates, whose torsion angles and hands
    they keep: each atom is placed from its first placed neighbour p, at
    the angles to two placed neighbours of p (in the plane of a trigonal
    centre, on the component's side of a tetrahedral one), or at one angle
    and the component's torsion where p has one placed neighbour. The
    planar groups of aromatic side chains are fitted in their plane first
    and the proline ring is solved for its pucker; the hydrogens of a
    tetrahedral centre are then fitted to all their angles at it."""
    ref = {a: cif_atoms[a][1] for a in atoms if a in cif_atoms}
    nbr = {a: [] for a in atoms}
    for a, b in bonds:
        nbr[a].append(b)
        nbr[b].append(a)
    order = {a: i for i, a in enumerate(atoms)}
    for a in nbr:
        nbr[a].sort(key=lambda x: order[x])
    hydrogen = {a for a in atoms if cif_atoms.get(a, ("H",))[0] == "H"}
    # partners outside the residue: the preceding C at N, the next N at C
    degree = {a: len(nbr[a]) for a in atoms}
    if not nterm:
        degree["N"] += 1
    if not cterm:
        degree["C"] += 1
    x = {}
    n = ref["N"]
    x["N"] = n
    x["CA"] = add(n, mul(unit(sub(ref["CA"], n)), geo.bond("N", "CA")))
    side_ref = ref["CB"] if "CB" in ref else ref["HA3"]
    x["C"] = place(side_ref, n, x["CA"], geo.bond("CA", "C"), geo.angle("N", "CA", "C"),
                   torsion(side_ref, ref["N"], ref["CA"], ref["C"]))
    tor_o = torsion(ref["N"], ref["CA"], ref["C"], ref["O"])
    x["O"] = place(n, x["CA"], x["C"], geo.bond("C", "O"), geo.angle("CA", "C", "O"), tor_o)
    if cterm:
        x["OXT"] = place(n, x["CA"], x["C"], geo.bond("C", "OXT"), geo.angle("CA", "C", "OXT"), tor_o + 180.0)
    skip = {a for a in atoms if a in ("H", "H1", "H2", "H3")}
    if res == "PRO":
        x.update(proline_ring(x, ref, geo))
    depth = {"CA": 0}
    queue = ["CA"]
    while queue:
        a = queue.pop(0)
        for b in nbr[a]:
            if b not in depth:
                depth[b] = depth[a] + 1
                queue.append(b)
    flat = planar_group(res, atoms, nbr, geo, ref) if res in RINGS else None
    todo = sorted((a for a in atoms if a not in x and a not in skip),
                  key=lambda a: (a in hydrogen, depth.get(a, 99), order[a]))
    for a in todo:
        if a in x:
            continue
        placed = [b for b in nbr[a] if b in x]
        p = min(placed, key=lambda b: (depth.get(b, 99), order[b]))
        x[a] = place_from(x, ref, nbr, degree, geo, a, p)
        if flat and a in flat and p in flat:
            # the first atom of the planar group after its anchor: place
            # the whole group, turned about the anchor bond as placed
            x.update(embed(flat, x, p, a, ref))
    fit_hydrogens(x, nbr, degree, hydrogen, skip, geo, ref, res)
    # symmetric XH3 groups (methyl, ammonium)
    for c in atoms:
        hs = [h for h in nbr[c] if h in hydrogen and h not in skip]
        heavy = [h for h in nbr[c] if h not in hs and h not in skip]
        if len(hs) == 3 and len(heavy) == 1:
            a = heavy[0]
            new = xh3(x[a], x[c], x[hs[0]], geo.bond(c, hs[0]), math.radians(geo.angle(a, c, hs[0])))
            for h in hs:
                x[h] = min(new, key=lambda q: dist(q, x[h]))
                new.remove(x[h])
    return x


def embed(flat, x, anchor, first, ref):
    """3D places of the planar group flat whose atoms anchor and first are
    placed: the group in the plane through them that contains first's
    placed direction, the in-plane coordinates mapped so that anchor and
    first keep their places (first's distance from anchor is the group's)."""
    pa, pf = flat[anchor], flat[first]
    ex = unit((pf[0] - pa[0], pf[1] - pa[1], 0.0))
    ey = (-ex[1], ex[0], 0.0)
    o = x[anchor]
    u = unit(sub(x[first], o))
    # the plane: through anchor-first and the component's side
    other = [a for a in flat if a not in (anchor, first)]
    # the in-plane direction v in 3D: from the component, the group's
    # second ring atom relative to the anchor bond
    r = ref[anchor]
    w = unit(cross(sub(ref[first], r), sub(ref[other[0]], r)))
    v = unit(cross(w, u))
    # orient the in-plane frame so that other[0] lies on the same side of
    # the anchor bond as in the component
    q = flat[other[0]]
    side = (q[0] - pa[0]) * ey[0] + (q[1] - pa[1]) * ey[1]
    sgn = 1.0 if side > 0 else -1.0
    out = {}
    for a, (s, t) in flat.items():
        if a == anchor:
            continue
        d = (s - pa[0], t - pa[1])
        cx = d[0] * ex[0] + d[1] * ex[1]
        cy = (d[0] * ey[0] + d[1] * ey[1]) * sgn
        out[a] = add(o, add(mul(u, cx), mul(v, cy)))
    return out


def fit_hydrogens(x, nbr, degree, hydrogen, skip, geo, ref, res):
    """The hydrogens of every tetrahedral centre with one or two of them
    fitted to all their angles at the centre (weighted by the table's
    standard deviations), the heavy atoms kept; methyl and amine groups
    are made symmetric afterwards."""
    for c in x:
        if c in hydrogen or degree.get(c) != 4:
            continue
        hs = [h for h in nbr[c] if h in hydrogen and h not in skip]
        heavy = [b for b in nbr[c] if b not in hydrogen]
        if not 1 <= len(hs) <= 2 or len(heavy) + len(hs) != 4:
            continue
        fit_centre(x, c, heavy, hs, geo)


def fit_centre(x, c, heavy, hs, geo):
    """The hydrogens hs of the tetrahedral centre c turned so that their
    angles to the heavy atoms and to each other are as near the table as
    its standard deviations allow."""
    lengths = [geo.bond(c, h) for h in hs]
    pairs = [(a, h) for h in hs for a in heavy] + ([(hs[0], hs[1])] if len(hs) == 2 else [])
    targets = [(a, h, geo.angle(a, c, h), geo.angle_esd(a, c, h)) for a, h in pairs]
    # parameters: each hydrogen's direction as a small rotation of its start
    start = {h: unit(sub(x[h], x[c])) for h in hs}
    e = {}
    for h in hs:
        t1 = unit(cross(start[h], (0.3, 0.5, 0.8)))
        e[h] = (t1, cross(start[h], t1))

    def places(p):
        out = {}
        for k, h in enumerate(hs):
            t1, t2 = e[h]
            d = unit(add(start[h], add(mul(t1, p[2 * k]), mul(t2, p[2 * k + 1]))))
            out[h] = add(x[c], mul(d, lengths[k]))
        return out

    def residuals(p):
        pl = places(p)
        get = lambda a: pl.get(a, x.get(a))
        return [(angle(get(a), x[c], get(h)) - g0) / s for a, h, g0, s in targets]
    p = least_squares(residuals, [0.0] * (2 * len(hs)))
    x.update(places(p))


def place_from(x, ref, nbr, degree, geo, a, p):
    """Atom a placed from its placed neighbour p (see regular_coordinates)."""
    heavy_first = lambda b: (b[0] == "H", 0)
    s = sorted((b for b in nbr[p] if b in x and b != a), key=heavy_first)
    d = geo.bond(p, a)
    if len(s) >= 2 and degree[p] == 3:
        return place(x[s[1]], x[s[0]], x[p], d, geo.angle(s[0], p, a), 180.0)
    if len(s) >= 2:
        sign = chiral(ref[p], ref[s[0]], ref[s[1]], ref[a])
        return two_angle_place(x[p], x[s[0]], x[s[1]], d, geo.angle(s[0], p, a), geo.angle(s[1], p, a), sign)
    g = s[0]
    r = [b for b in nbr[g] if b in x and b != p]
    r = r[0] if r else next(b for b in x if b not in (g, p, a))
    return place(x[r], x[g], x[p], d, geo.angle(g, p, a), torsion(ref[r], ref[g], ref[p], ref[a]))


def proline_ring(x, ref, geo):
    """CB, CG and CD of the proline ring in the C-gamma-endo pucker: CD at
    the angle CA-N-CD (the preceding C is put in the plane of CD, N and CA
    afterwards), CB at its angles to N and C, CG from CB at the angle
    CA-CB-CG; the torsion of CD about N-CA, CHI1 and the three ring angles
    that the tree keeps (N-CA-CB, CA-CB-CG, CA-N-CD) are chosen so that the
    ring closes with every ring bond and angle as near its table value as
    the spreads allow (bond 0.01 A, angles 1.5 degrees; the table's own are
    1.5-3), CHI1 near PRO_CHI1; the search starts from the torsion of CD,
    in steps of 10 degrees, that closes best with CHI1 at PRO_CHI1."""
    n, ca, c = x["N"], x["CA"], x["C"]
    l_cd, l_cb, l_cg, l_gd = geo.bond("N", "CD"), geo.bond("CA", "CB"), geo.bond("CB", "CG"), geo.bond("CG", "CD")
    t = [geo.angle("N", "CA", "CB"), geo.angle("CA", "CB", "CG"), geo.angle("CB", "CG", "CD"),
         geo.angle("CG", "CD", "N"), geo.angle("CA", "N", "CD")]
    a_cca = geo.angle("C", "CA", "CB")
    sign = chiral(ref["CA"], ref["N"], ref["C"], ref["CB"])

    def ring(p):
        theta, chi1, g0, g1, g4 = p
        cd = place(c, ca, n, l_cd, g4, theta)
        cb = two_angle_place(ca, n, c, l_cb, g0, a_cca, sign)
        cg = place(n, ca, cb, l_cg, g1, chi1)
        return cd, cb, cg

    def cost(p):
        cd, cb, cg = ring(p)
        g = [p[2], p[3], angle(cb, cg, cd), angle(cg, cd, n), p[4]]
        return (((dist(cg, cd) - l_gd) / 0.01) ** 2 + sum(((gi - ti) / 1.5) ** 2 for gi, ti in zip(g, t))
                + 1e-4 * (p[1] - PRO_CHI1) ** 2)
    p = min(([float(th), PRO_CHI1, t[0], t[1], t[4]] for th in range(-180, 180, 10)), key=cost)
    p, _ = pattern_search(cost, p)
    cd, cb, cg = ring(p)
    return {"CD": cd, "CB": cb, "CG": cg}


def build_entry(res, cifs, tables, name=None, nterm=False, cterm=False, drop=None, acceptors=()):
    if drop is None:
        drop = DEFAULT_DROP.get(res, ())
    cif_atoms, cif_bonds = cifs[res]
    e = Entry(name or res)
    e.parent = res
    pseudo = PSEUDO.get(res, {})
    side = [a for a in SIDE[res].split() if a not in drop]
    # drop pseudo atoms that lost members
    for q, mem in list(pseudo.items()):
        if any(m in drop for m in mem.split()):
            side.remove(q)
            pseudo = dict(pseudo); del pseudo[q]
    if res == "GLY":
        core = ["HA2", "HA3", "QA"]
    else:
        core = ["HA"]
    if res == "PRO":
        nside = (["H2", "H3"] if nterm else []) + ["CD", "HD2", "HD3", "QD"]
        proper = ["N"] + nside + ["CA"] + core + side + ["C", "O"]
    else:
        nh = ["H1", "H2", "H3"] if nterm else ["H"]
        proper = ["N"] + nh + ["CA"] + core + side + ["C", "O"]
    if cterm:
        proper.append("OXT")
    acid = acid_geometry(res, cif_atoms) if res in DEFAULT_DROP and not drop else None
    geo = Geometry(tables, res, nterm, cterm, acid)
    e.geo, e.nterm, e.cterm = geo, nterm, cterm
    L_CAC, L_CO, A_CACO = geo.carbonyl()

    elem = {a: cif_atoms[a][0] for a in proper if a in cif_atoms}
    bonds = set()
    for a, b in cif_bonds:
        if a in elem and b in elem and a not in pseudo and b not in pseudo:
            bonds.add((a, b))
    # peptide hydrogens are built below
    for h in ("H", "H1", "H2", "H3"):
        if h in proper:
            elem[h] = "H"
            bonds.add(("N", h))
    real = [a for a in proper if a not in pseudo]
    xyz = regular_coordinates(res, cif_atoms, real, {b for b in bonds if not {"H", "H1", "H2", "H3"} & set(b)},
                              geo, nterm, cterm)

    n = xyz["N"]
    lead = {}
    if not nterm:
        l_cn, a_cacn, a_cnca = geo.link()
        if res == "PRO":
            # planar imide nitrogen: the preceding C in the CD-N-CA plane
            cm = place(xyz["CD"], xyz["CA"], n, l_cn, a_cnca, 180.0)
        else:
            cm = place(xyz["C"], xyz["CA"], n, l_cn, a_cnca, -120.0)
            # the amide proton in the peptide plane, on the bisector
            xyz["H"] = sub(n, mul(unit(add(unit(sub(cm, n)), unit(sub(xyz["CA"], n)))), geo.bond("N", "H")))
        cam = place(xyz["CA"], n, cm, L_CAC, a_cacn, 180.0)
        om = place(xyz["CA"], n, cm, L_CO, 360.0 - A_CACO - a_cacn, 0.0)
        lead = {"CA": cam, "C": cm, "O": om}
    else:
        # NH3+ (NH2+ for proline), staggered to the ideal hydrogen position
        ref = cif_atoms["H"][1]
        hs = xh3(xyz["CA"], n, ref, geo.bond("N", "H1"), math.radians(geo.angle("CA", "N", "H1")))
        names = ["H2", "H3"] if res == "PRO" else ["H1", "H2", "H3"]
        if res == "PRO":
            # the two hydrogens away from CD, at their angles to CA and CD
            hs = sorted(hs, key=lambda p: -dist(p, xyz["CD"]))[:2]
            hs = [two_angle_place(n, xyz["CA"], xyz["CD"], geo.bond("N", h), geo.angle("CA", "N", h),
                                  geo.angle("CD", "N", h), chiral(n, xyz["CA"], xyz["CD"], p))
                  for h, p in zip(names, hs)]
        for h, p in zip(names, hs):
            xyz[h] = p
        if res == "PRO":
            fit_centre(xyz, "N", ["CA", "CD"], names, geo)
    trail = {}
    if not cterm:
        l_cn, a_cacn, _ = geo.link("*")
        trail = {"N": place(xyz["O"], xyz["CA"], xyz["C"], l_cn, a_cacn, 180.0)}
    nbr = {}
    for a, b in bonds:
        nbr.setdefault(a, []).append(b)
        nbr.setdefault(b, []).append(a)

    # assemble atom list: leading overlap, proper, trailing overlap
    def mk(nm, tp, p):
        return {"name": nm, "type": tp, "xyz": p, "bonds": [], "pseudo": None}
    if not nterm:
        e.atoms += [mk("CA", "C_ALI", lead["CA"]), mk("C", "C_BYL", lead["C"]), mk("O", "O_BYL", lead["O"])]
    e.first = len(e.atoms) + 1
    info = {}
    for a in proper:
        if a in pseudo:
            continue
        info[a] = {"elem": elem[a]}
    # types: heavy atoms first, then hydrogens (need the heavy atom's type)
    for a in proper:
        if a in pseudo or elem[a] == "H":
            continue
        info[a]["type"] = atom_type(a if not (nterm and a == "N") else "N*", elem[a], res, None, acceptors)
        if elem[a] == "O" and any(elem.get(b) == "H" for b in nbr.get(a, [])):
            info[a]["type"] = "O_HYD"  # protonated carboxyl oxygen
    for a in proper:
        if a in pseudo or elem[a] != "H":
            continue
        info[a]["type"] = atom_type(a, "H", res, [info[nbr[a][0]]], acceptors)
    for a in proper:
        if a in pseudo:
            e.atoms.append(mk(a, "PSEUD", None))
        else:
            e.atoms.append(mk(a, info[a]["type"], xyz[a]))
    e.last = len(e.atoms)
    if not cterm:
        e.atoms.append(mk("N", "PRO" == res and "N_AMI" or "N_AMI", trail["N"]))

    # connectivity: heavy neighbours first, hydrogens after
    byname = {a["name"]: a for a in e.atoms[e.first - 1:e.last]}
    order = {a: i for i, a in enumerate(proper)}
    for a, b in sorted(bonds, key=lambda p: (order[p[0]], order[p[1]])):
        byname[a]["bonds"].append(b)
        byname[b]["bonds"].append(a)
    if not nterm:
        e.atoms[0]["bonds"] = ["-C"]
        e.atoms[1]["bonds"] = ["-CA", "-O", "N"]
        e.atoms[2]["bonds"] = ["-C"]
        byname["N"]["bonds"].insert(0, "-C")
    if not cterm:
        byname["C"]["bonds"].append("+N")
        e.atoms[-1]["bonds"] = ["C"]
    for a in e.atoms[e.first - 1:e.last]:
        a["bonds"].sort(key=lambda r: (TYPE_ELEMENT[e.atoms[e.index(r) - 1]["type"]] == 1,))
    for q, mem in pseudo.items():
        for m in mem.split():
            byname[m]["pseudo"] = q
    # pseudo-atom positions: mean of the members, inner groups first
    def pos(q):
        ms = [byname[m] for m in pseudo[q].split()]
        ps = [m["xyz"] if m["xyz"] is not None else pos(m["name"]) for m in ms]
        return mul((sum(p[0] for p in ps), sum(p[1] for p in ps), sum(p[2] for p in ps)), 1.0 / len(ps))
    for q in pseudo:
        byname[q]["xyz"] = pos(q)
    order_hydrogens(e)

    # dihedral angles
    if not nterm:
        e.angles.append(("OMEGA", ["-CA", "-C", "N", "CA"], None))
        e.angles.append(("PHI", ["-C", "N", "CA", "C"], None))
    else:
        e.angles.append(("PHI", ["H2" if res == "PRO" else "H1", "N", "CA", "C"], None))
    for nm, defs in CHI.get(res, []):
        refs = defs.split()
        if any(r in drop for r in refs):
            continue
        e.angles.append((nm, refs, moved_last(e, refs, OPEN_BONDS.get(res, []))))
    e.angles.append(("PSI", ["N", "CA", "C", "OXT" if cterm else "+N"], None))
    to_frame(e)
    return e


def order_hydrogens(e):
    """Order the hydrogens of tetrahedral centres so that, seen along B-A-C,
    the second slot hydrogen lies at +120 and the third at -120 degrees from
    the reference atom."""
    for a in e.atoms:
        if len(a["bonds"]) != 4:
            continue
        nb = [e.atoms[e.index(r) - 1] for r in a["bonds"]]
        el = [TYPE_ELEMENT[x["type"]] for x in nb]
        nh = el.count(1)
        if nh not in (2, 3):
            continue
        heavy = [x for x, t in zip(nb, el) if t != 1]
        hyd = [x for x, t in zip(nb, el) if t == 1]
        A = heavy[0]
        B = None
        for r in A["bonds"]:
            x = e.atoms[index_from(e, A, r) - 1]
            if x is not a and TYPE_ELEMENT[x["type"]] > 1:
                B = x
                break
        if B is None:
            continue
        if nh == 3:
            R, rest = hyd[0], hyd[1:]
        else:
            R, rest = heavy[1], hyd
        t0 = torsion(B["xyz"], A["xyz"], a["xyz"], R["xyz"])
        def rel(x):
            return (torsion(B["xyz"], A["xyz"], a["xyz"], x["xyz"]) - t0 + 540.0) % 360.0 - 180.0
        rest.sort(key=lambda x: -rel(x))
        names = [x["name"] for x in heavy] + ([R["name"]] if nh == 3 else []) + [x["name"] for x in rest]
        # keep the prefixes of the references
        refmap = {}
        for r in a["bonds"]:
            refmap[r.lstrip("+-")] = r
        a["bonds"] = [refmap[nm] for nm in names]


def index_from(e, atom, ref):
    """Position of a reference made in the bond list of 'atom'."""
    k = next(i for i, x in enumerate(e.atoms, 1) if x is atom)
    if ref.startswith("="):
        return e.index(ref)
    if k < e.first:       # leading overlap atom: plain names are its neighbours
        if ref == "N":
            return e.index("N")
        return e.index(ref if ref.startswith("-") else "-" + ref)
    if k > e.last:
        return e.index(ref if ref.startswith("+") else ref)
    return e.index(ref)


def moved_last(e, refs, open_bonds):
    """Last atom moved by a side-chain angle; the moved part must be the
    contiguous run after the third atom."""
    a2, a3 = e.index(refs[1]), e.index(refs[2])
    cut = {(e.index(x), e.index(y)) for x, y in open_bonds}
    cut |= {(y, x) for x, y in cut}
    seen, stack = {a3}, [a3]
    while stack:
        k = stack.pop()
        for r in e.atoms[k - 1]["bonds"]:
            j = index_from(e, e.atoms[k - 1], r)
            if j == a2 or j in seen or (k, j) in cut:
                continue
            seen.add(j)
            stack.append(j)
    seen.discard(a3)
    for k, a in enumerate(e.atoms, 1):
        if a["type"] == "PSEUD":
            mem = [i for i, b in enumerate(e.atoms, 1) if b["pseudo"] == a["name"]]
            if mem and all(i in seen for i in mem):
                seen.add(k)
    last = max(seen)
    if set(range(a3 + 1, last + 1)) != seen:
        raise ValueError("%s %s: moved atoms not contiguous" % (e.name, refs))
    return last


def to_frame(e):
    """Entry frame: atom 1 at the origin, atom 3 on +x, atom 2 in the x-z
    plane with z < 0 (the frame in which the reader keeps entries)."""
    r1 = e.atoms[0]["xyz"]
    r2 = sub(e.atoms[1]["xyz"], r1)
    r3 = sub(e.atoms[2]["xyz"], r1)
    u = unit(r3)
    w = unit(cross(u, r2))
    v = cross(u, w)
    for a in e.atoms:
        p = sub(a["xyz"], r1)
        a["xyz"] = tuple(round(x, 4) + 0.0 for x in (dot(u, p), dot(w, p), dot(v, p)))


def linker_entry(gly):
    """Linker residue of dummy atoms with backbone geometry, for joining the
    chains of a multimer; no repulsion. The dummy H on N stays in the base
    body when the linker is the first residue, so that the first angle's
    value can still be taken from coordinates."""
    e = Entry("LL")
    keep = ["N", "H", "CA", "C", "O"]
    e.atoms = [dict(a) for a in gly.atoms[:3]]
    e.first = 4
    for a in gly.atoms[gly.first - 1:gly.last]:
        if a["name"] in keep:
            b = dict(a)
            b["type"] = "DUMMY"
            b["bonds"] = [r for r in a["bonds"] if r.lstrip("+-") in keep]
            b["pseudo"] = None
            e.atoms.append(b)
    e.last = len(e.atoms)
    e.atoms.append(dict(gly.atoms[-1]))
    e.angles = [("LNK1", ["-CA", "-C", "N", "CA"], None), ("LNK2", ["-C", "N", "CA", "C"], None),
                ("LNK3", ["N", "CA", "C", "+N"], None)]
    e.parent = None
    return e


def tensor_entry(linker):
    """Tensor residue of dummy atoms for alignment and susceptibility
    tensors, placed after linker residues: origin A0 and the axis atoms
    AX, AY, AZ 1 A from it along the tensor's x, y and z axes, which are
    +x, -y and -z of the entry frame (right-handed, exact at the written
    precision). The bond N-A0 lies along x - y - z, so that every bond
    angle at N and A0 is regular. Two angles turn the frame about the
    bonds -C-N and N-A0."""
    e = Entry("TEN")
    e.atoms = [dict(a) for a in linker.atoms[:3]]
    e.first = 4
    n = dict(linker.atoms[linker.index("N") - 1])
    n["bonds"] = ["-C", "A0"]
    n["pseudo"] = None
    axes = ((1.0, 0.0, 0.0), (0.0, -1.0, 0.0), (0.0, 0.0, -1.0))
    o = add(n["xyz"], mul(unit(add(add(axes[0], axes[1]), axes[2])), 1.46))
    o = tuple(round(x, 4) + 0.0 for x in o)
    e.atoms.append(n)
    e.atoms.append(dict(name="A0", type="DUMMY", xyz=o, bonds=["N", "AX", "AY", "AZ"], pseudo=None))
    for nm, d in zip(("AX", "AY", "AZ"), axes):
        e.atoms.append(dict(name=nm, type="DUMMY", xyz=add(o, d), bonds=["A0"], pseudo=None))
    e.last = len(e.atoms)
    e.angles = [("TEN1", ["-CA", "-C", "N", "A0"], None), ("TEN2", ["-C", "N", "A0", "AX"], None)]
    e.parent = None
    return e


# ---------------------------------------------------------------------------
# Nucleotides. Residue i holds its phosphate (P OP1 OP2) and the angles about
# the bonds from -O3' to O3': ZETA (-C3' -O3' P O5', the torsion about the
# phosphodiester bond to the preceding residue, the way OMEGA of an amino
# acid spans the peptide bond), ALPHA, BETA, GAMMA, CHI and EPSILON. The
# leading overlap atoms are -C3', -O3' and P, whose last one the join finds
# as the trailing +P of the preceding entry: the three lie in the unit that
# the preceding EPSILON moves, so that it keeps its meaning.
# The sugar ring is flexible: it is left open at the bond C4'-O4' (as the
# proline ring at CG-CD), so that DELTA (C5' C4' C3' O3', about C4'-C3'),
# NU2 (C4' C3' C2' C1', about C3'-C2') and NU1 (C3' C2' C1' O4', about
# C2'-C1', moving H1', O4' and the base) are free torsion angles, and the
# ring is closed by distance bounds that the macro naring adds (the bond
# C4'-O4' and the angles at C4' and O4', see NA_CLOSURE). The standard
# coordinates hold the ring in a standard pucker (C3'-endo for RNA,
# C2'-endo for DNA). RNA nucleotides also turn their 2'-hydroxyl proton
# about C2'-O2' (KAPPA, C1' C2' O2' HO2'), as the hydroxyl protons of the
# amino acids turn.
NUCLEOTIDES = ["A", "C", "G", "U", "DA", "DC", "DG", "DT"]
NA_BACKBONE = {"OP3", "P", "OP1", "OP2", "O5'", "C5'", "C4'", "O4'", "C3'", "O3'", "C2'", "O2'",
               "C1'", "HOP3", "HOP2", "H5'", "H5''", "H4'", "H3'", "HO3'", "H2'", "H2''",
               "HO2'", "H1'", "HO5'"}
# Phosphodiester geometry between residues (Parkinson et al. 1996).
PHO_OP = 1.607
PHO_COP = 119.7
# The ideal geometry of the chemical components at the ester oxygens is far
# from that of nucleic-acid structures (P-O5'-C5' near 107 against about 121
# degrees, O3'-P-O5' 109.5 against 104), and with it the backbone torsions of
# the fibre models do not give their helices. The phosphate group and the
# angle at O5' therefore take the survey values of nucleic-acid structures
# (Parkinson, Vojtechovsky, Clowney, Brunger & Berman 1996, Acta Cryst. D52,
# 57-64; backbone as in Gelbin et al. 1996): P-O5' 1.593 A, P-OP1/OP2 1.485 A,
# O3'-P-O5' 104.0, P-O5'-C5' 120.9 degrees; OP1-P-OP2 119.6 degrees, each
# non-bridging oxygen at the same angle to O5' and to O3'. All other atoms
# keep the component's geometry.
# C3'-C4'-C5' and C4'-C5'-O5' by sugar pucker (C2'-endo for DNA, C3'-endo
# for RNA), same sources.
NA_C3C4C5 = {"dna": 114.7, "rna": 115.2}
NA_C4C5O5 = {"dna": 110.2, "rna": 111.5}
PHO_O5 = 1.593
PHO_OPX = 1.485
PHO_OPO = 104.0
PHO_O5C = 120.9
PHO_XPX = 119.6
# Bonds and angles of an entry's own atoms that take survey values, for the
# self-check: (atoms): value.
NA_SURVEY_BONDS = {("O5'", "P"): PHO_O5, ("OP1", "P"): PHO_OPX, ("OP2", "P"): PHO_OPX}
# O5'-P-OP1 and O5'-P-OP2 of the survey are 110.7 and 105.7 degrees; the
# symmetric phosphate built here has both near their mean.
NA_SURVEY_ANGLES = {("C5'", "O5'", "P"): PHO_O5C, ("O5'", "P", "OP1"): 108.2,
                    ("O5'", "P", "OP2"): 108.2, ("OP1", "P", "OP2"): PHO_XPX}


NA_SURVEY_KIND = {k: {("C3'", "C4'", "C5'"): NA_C3C4C5[k], ("C4'", "C5'", "O5'"): NA_C4C5O5[k]}
                  for k in ("dna", "rna")}
# Span of the other angles at C4' to C5' once C3'-C4'-C5' is opened.
NA_C4_SPAN = 4.0


def na_survey(table, atoms):
    """Survey value of a bond or angle of the phosphodiester backbone, or None."""
    return table.get(tuple(atoms), table.get(tuple(reversed(atoms))))
NA_C3O3 = 1.429    # C3'-O3' of the components
# The torsion angles of the open ring after DELTA, and the 2'-hydroxyl.
NA_RING_ANGLES = [("NU2", ["C4'", "C3'", "C2'", "C1'"]), ("NU1", ["C3'", "C2'", "C1'", "O4'"])]
NA_KAPPA = ["C1'", "C2'", "O2'", "HO2'"]
# The ring bond left open in the torsion-angle tree.
NA_OPEN_BONDS = [("C4'", "O4'")]
# Closure of the sugar ring: the bond C4'-O4' within NA_CLOSURE_BOND of its
# standard length and the four bond angles that the open bond leaves free,
# each as the distance of its outer atoms, within a window (degrees) around
# the angle of the standard coordinates. With the angles at C1', C2' and C3'
# fixed at their standard values, the closed rings form a family of one
# parameter (the phase fixes the amplitude; --ring-family prints it), and
# the ring angles at C4' and O4' follow the pucker. For DT: from C2'-endo
# to C1'-exo (P 126) the angle at O4' narrows by 5.6 degrees and
# C3'-C4'-O4' widens by 2.8; at O4'-endo the angle at O4' is 10 narrower;
# C3'-exo and C3'-endo (P 198 and 18, mirror rings with the same angles)
# need the angle at O4' 2 wider and C3'-C4'-O4' 4.6 narrower. The windows
# let the ring take the south puckers from near C1'-exo to C2'-endo
# (P about 129 to 182) and the north ones near C2'-exo (up to P about 2),
# and keep it out of the O4'-endo barrier.
NA_CLOSURE_BOND = 0.01
NA_CLOSURE = [("C3'", "C4'", "O4'", -2.5, 3.5), ("C5'", "C4'", "O4'", -3.0, 2.5),
              ("H4'", "C4'", "O4'", -3.0, 3.0), ("C4'", "O4'", "C1'", -5.0, 1.5)]
NA_RING_MACRO = os.path.join(REPO, "lib", "macro", "naring.qrn")
# The protocol macro that starts the sugars in the standard pucker.
NA_START_MACRO = os.path.join(REPO, "lib", "macro", "annealna.qrn")
NA_START_SPAN = 1.5
NA_TABLE_BEGIN = "# Closure bounds by residue type (written by tools/make_stdlib.py):"
NA_TABLE_END = "# End of the closure bounds."


def residue_xyz(e):
    """{atom name: standard coordinates} of the residue atoms of an entry."""
    return {a["name"]: a["xyz"] for a in e.atoms[e.first - 1:e.last]}


def ring_closure(e):
    """Closure bounds of the sugar ring of a nucleotide entry from its
    standard coordinates: [(atom, atom, lower, upper)], the bond C4'-O4'
    first, then the distances of the outer atoms of the NA_CLOSURE angles."""
    p = residue_xyz(e)
    b = dist(p["C4'"], p["O4'"])
    rows = [("C4'", "O4'", b - NA_CLOSURE_BOND, b + NA_CLOSURE_BOND)]
    for a, c, x, lo, hi in NA_CLOSURE:
        la, lx = dist(p[a], p[c]), dist(p[x], p[c])
        g = angle(p[a], p[c], p[x])
        d = lambda t: math.sqrt(la * la + lx * lx - 2.0 * la * lx * math.cos(math.radians(t)))
        rows.append((a, x, d(g + lo), d(g + hi)))
    return rows


def ring_table(entries):
    """The lines of the closure-bound table of the macro naring: per
    nucleotide type k = 1..5 the bounds NR_type_k (lower) and NU_type_k
    (upper), in the order of ring_closure, declared first as variables of
    the macro (the table stands before its other statements)."""
    rows = []
    for e in entries:
        if e.kind == "na" and e.name == e.parent:
            for k, (a, x, lo, hi) in enumerate(ring_closure(e), 1):
                rows.append(("NR_%s_%d" % (e.name, k), lo))
                rows.append(("NU_%s_%d" % (e.name, k), hi))
    names = "var " + " ".join(n for n, _ in rows)
    assert len(names) <= 1000, "the declaration of the closure table exceeds a macro line"
    return [NA_TABLE_BEGIN, names] + ["%s = %.3f" % r for r in rows] + [NA_TABLE_END]


def start_faults(text, entries):
    """Faults of the sugar start values of the macro annealna: its first
    'angles set "DELTA" value=...' lines (and those of NU2, NU1) are the
    B-DNA start, the second ones the A-RNA start; each must lie within
    NA_START_SPAN degrees of the standard value of every entry of its kind."""
    faults = []
    for nm, refs in [("DELTA", ["C5'", "C4'", "C3'", "O3'"])] + NA_RING_ANGLES:
        values = [float(v) for v in re.findall(r'angles set "%s" value=(\S+)' % nm, text)]
        if len(values) != 2:
            faults.append("%s: no start values of %s for DNA and RNA" % (os.path.basename(NA_START_MACRO), nm))
            continue
        for e in entries:
            if e.kind != "na":
                continue
            std = torsion(*[e.atoms[e.index(r) - 1]["xyz"] for r in refs])
            start = values[0 if e.parent.startswith("D") else 1]
            if abs((start - std + 180.0) % 360.0 - 180.0) > NA_START_SPAN:
                faults.append("%s: %s of %s starts at %.1f, standard %.1f"
                              % (os.path.basename(NA_START_MACRO), nm, e.name, start, std))
    return faults


def with_ring_table(text, entries):
    """The macro text with its closure-bound table replaced by the one of
    the entries, or None when it has no table."""
    lines = text.split("\n")
    if NA_TABLE_BEGIN not in lines or NA_TABLE_END not in lines:
        return None
    i, j = lines.index(NA_TABLE_BEGIN), lines.index(NA_TABLE_END)
    return "\n".join(lines[:i] + ring_table(entries) + lines[j + 1:])


# Sugar pucker: pseudorotation phase and amplitude (Altona & Sundaralingam).
PUCKER = {"rna": (18.0, 38.0), "dna": (162.0, 38.0)}
# The endocyclic angles of the components fit their own puckers (near
# O4'-endo); a ring in a standard pucker closes only with some of them a few
# degrees wider, within this span.
RING_ANGLE_SPAN = 4.5
# Order of the ring torsions nu0..nu4: atoms of each.
RING = ["C4'", "O4'", "C1'", "C2'", "C3'"]
# Pseudo atoms of the bases: amino pairs and the thymine methyl.
NA_PSEUDO = {"A": {"Q6": "H61 H62"}, "DA": {"Q6": "H61 H62"}, "C": {"Q4": "H41 H42"},
             "DC": {"Q4": "H41 H42"}, "G": {"Q2": "H21 H22"}, "DG": {"Q2": "H21 H22"},
             "DT": {"Q7": "H71 H72 H73"}}


# The sugar methylene pairs by prochirality: H5' pro-S and H5'' pro-R at C5',
# H2' pro-S and H2'' pro-R at C2' of deoxyribose (H2'' takes the place of
# O2' of ribose, on the face of O3' and H1'). The component files do not
# label them alike (DA, DC and DG carry H2'/H2'' the other way round, DT
# H5'/H5''), so the names are set here from the coordinates.
METHYLENES = [("C5'", "O5'", "C4'", "H5'", "H5''"), ("C2'", "C1'", "C3'", "H2'", "H2''")]


def pro_s(cat, centre, first, second, h):
    """True when h is the pro-S hydrogen of centre, whose other substituents
    rank first > second > hydrogens."""
    return chiral(cat[centre][1], cat[first][1], cat[second][1], cat[h][1]) > 0.0


def methylene_labels(cat):
    for centre, first, second, hs, hr in METHYLENES:
        if hr in cat and not pro_s(cat, centre, first, second, hs):
            cat[hs], cat[hr] = cat[hr], cat[hs]


def is_purine(res):
    return res.lstrip("D") in ("A", "G")


def na_type(name, elem, nbrs, base):
    """Atom type of a nucleotide atom from its element, its bonded atoms
    (name, element) and whether it belongs to the base."""
    if elem == "P":
        return "P_PHO"
    if elem == "H":
        x, ex = nbrs[0]
        if ex == "N": return "H_AMI"
        if ex == "O": return "H_OXY"
        return "H_ARO" if base and x != "C7" else "H_ALI"
    if elem == "O":
        return "O_BYL" if len(nbrs) == 1 and not any(e == "H" for _, e in nbrs) else "O_HYD"
    if elem == "N":
        if not base:
            return "N_AMI"
        if any(e == "H" for _, e in nbrs):
            return "N_AMI" if len(nbrs) == 3 and sum(e == "H" for _, e in nbrs) == 2 else "N_ARO"
        return "N_ARO" if len(nbrs) == 3 else "N_ACC"
    if elem == "C":
        if not base or name == "C7":
            return "C_ALI"
        return "C_BYL" if any(e == "O" for _, e in nbrs) else "C_ARO"
    raise ValueError(name)


def pucker_ring(cat, kind):
    """Sugar ring atoms with the component's bond lengths and nearly its
    angles, in the standard pucker. The ring is built from C4', O4' and C1'
    (component places, the angle at O4' adjustable) through C2' and C3' from
    the torsions nu0 and nu1 and the angles at C1' and C2'; a pattern search
    finds the ring that closes (C3'-C4' at the component's length, angles at
    C3' and C4' near the component's) with the torsions near the standard
    ones and every angle within 2 degrees of the component's."""
    phase, amp = PUCKER[kind]
    nu = [amp * math.cos(math.radians(phase + 144.0 * (j - 2))) for j in range(5)]
    x = {a: cat[a][1] for a in RING}
    length = lambda a, b: dist(x[a], x[b])
    ang = lambda a, b, c: angle(x[a], x[b], x[c])
    l41, l12, l23, l34 = length("O4'", "C1'"), length("C1'", "C2'"), length("C2'", "C3'"), length("C3'", "C4'")
    a0 = [ang("C4'", "O4'", "C1'"), ang("O4'", "C1'", "C2'"), ang("C1'", "C2'", "C3'"),
          ang("C2'", "C3'", "C4'"), ang("C3'", "C4'", "O4'")]
    c4, o4 = x["C4'"], x["O4'"]
    ref = x["C3'"]

    def ring(p):
        t0, t1, g0, g1, g2 = p
        c1 = place(ref, c4, o4, l41, g0, torsion(ref, c4, o4, x["C1'"]))
        c2 = place(c4, o4, c1, l12, g1, t0)
        c3 = place(o4, c1, c2, l23, g2, t1)
        return c1, c2, c3

    def cost(p):
        c1, c2, c3 = ring(p)
        g = [p[2], p[3], p[4], angle(c2, c3, c4), angle(c3, c4, o4)]
        return (1.0e4 * (dist(c3, c4) - l34) ** 2 + sum((gi - ai) ** 2 for gi, ai in zip(g, a0))
                + 0.05 * ((p[0] - nu[0]) ** 2 + (p[1] - nu[1]) ** 2))
    p, _ = pattern_search(cost, [nu[0], nu[1], a0[0], a0[1], a0[2]], tiny=1e-5)
    c1, c2, c3 = ring(p)
    return {"C4'": c4, "O4'": o4, "C1'": c1, "C2'": c2, "C3'": c3}


def pucker(x):
    """Pseudorotation phase (0..360) and amplitude (degrees) of the sugar ring
    {atom: xyz} (Altona & Sundaralingam)."""
    t = lambda a, b, c, d: torsion(x[a], x[b], x[c], x[d])
    n0, n1, n2 = t("C4'", "O4'", "C1'", "C2'"), t("O4'", "C1'", "C2'", "C3'"), t("C1'", "C2'", "C3'", "C4'")
    n3, n4 = t("C2'", "C3'", "C4'", "O4'"), t("C3'", "C4'", "O4'", "C1'")
    s = ((n4 + n1) - (n3 + n0)) / (2.0 * (math.sin(math.radians(36.0)) + math.sin(math.radians(72.0))))
    return math.degrees(math.atan2(s, n2)) % 360.0, math.hypot(n2, s)


def ring_family(e, opened=(0.0, 0.0, 0.0), phases=range(0, 360, 6)):
    """The closed sugar rings that the tree admits for a nucleotide entry:
    the bond lengths and the ring angles at C1', C2' and C3' of its standard
    coordinates (those three opened by the given degrees), closed at C4'-O4'
    at its standard length. They form a family of one parameter: for each
    phase (of the torsions NU1, NU2 built as a pure pseudorotation) the
    amplitude that closes the ring. Returns [(phase, amplitude, C4'-O4'-C1',
    C3'-C4'-O4')] of the closed rings (their own phase and amplitude)."""
    p = residue_xyz(e)
    l41, l12, l23 = dist(p["O4'"], p["C1'"]), dist(p["C1'"], p["C2'"]), dist(p["C2'"], p["C3'"])
    l34, l40 = dist(p["C3'"], p["C4'"]), dist(p["C4'"], p["O4'"])
    a1 = angle(p["O4'"], p["C1'"], p["C2'"]) + opened[0]
    a2 = angle(p["C1'"], p["C2'"], p["C3'"]) + opened[1]
    a3 = angle(p["C2'"], p["C3'"], p["C4'"]) + opened[2]

    def ring(phase, amp):
        c2, c1 = (0.0, 0.0, 0.0), (l12, 0.0, 0.0)
        o4 = (l12 - l41 * math.cos(math.radians(a1)), l41 * math.sin(math.radians(a1)), 0.0)
        c3 = place(o4, c1, c2, l23, a2, amp * math.cos(math.radians(phase - 144.0)))
        c4 = place(c1, c2, c3, l34, a3, amp * math.cos(math.radians(phase)))
        return {"O4'": o4, "C1'": c1, "C2'": c2, "C3'": c3, "C4'": c4}
    gap = lambda phase, amp: dist(*[ring(phase, amp)[a] for a in ("C4'", "O4'")]) - l40
    rows = []
    for ph in phases:
        lo = next((a for a in range(0, 70) if gap(ph, a) * gap(ph, a + 1) <= 0.0), None)
        if lo is None:
            continue
        lo, hi = float(lo), float(lo + 1)
        for _ in range(40):
            mid = 0.5 * (lo + hi)
            lo, hi = (lo, mid) if gap(ph, lo) * gap(ph, mid) <= 0.0 else (mid, hi)
        x = ring(ph, 0.5 * (lo + hi))
        rows.append(pucker(x) + (angle(x["C4'"], x["O4'"], x["C1'"]), angle(x["C3'"], x["C4'"], x["O4'"])))
    return rows


def print_ring_family(entries, opened):
    """The table of ring_family for the nucleotide types: the closure
    angles at O4' and C4' against their standard values."""
    for e in entries:
        if e.kind != "na" or e.name != e.parent:
            continue
        p = residue_xyz(e)
        o4, c4 = angle(p["C4'"], p["O4'"], p["C1'"]), angle(p["C3'"], p["C4'"], p["O4'"])
        print("%s: standard pucker P %.1f, amplitude %.1f; C4'-O4'-C1' %.2f, C3'-C4'-O4' %.2f; "
              "angles at C1', C2', C3' opened by %s" % ((e.name,) + pucker(p) + (o4, c4, opened)))
        print("     P   ampl  C4'-O4'-C1' (off)  C3'-C4'-O4' (off)   (P + 180: the mirror ring, the same angles)")
        for ph, amp, a, c in ring_family(e, opened, range(0, 180, 6)):
            print("  %5.1f  %5.1f  %8.2f (%+6.2f)  %8.2f (%+6.2f)" % (ph, amp, a, a - o4, c, c - c4))


def transfer(old_frame, new_frame, p):
    """Point p given relative to three old atoms, moved rigidly to the three new ones."""
    def frame(a, b, c):
        e1 = unit(sub(c, b))
        e3 = unit(cross(e1, sub(a, b)))
        return b, e1, cross(e3, e1), e3
    o, u, v, w = frame(*old_frame)
    q = sub(p, o)
    loc = (dot(q, u), dot(q, v), dot(q, w))
    o2, u2, v2, w2 = frame(*new_frame)
    return add(o2, add(mul(u2, loc[0]), add(mul(v2, loc[1]), mul(w2, loc[2]))))


def open_angle(xyz, a, b, c, value, moved):
    """Turn the atoms moved about b, in the plane of a, b and c, so that the
    angle a-b-c takes value (degrees)."""
    axis = unit(cross(sub(xyz[a], xyz[b]), sub(xyz[c], xyz[b])))
    phi = math.radians(value - angle(xyz[a], xyz[b], xyz[c]))
    for m in moved:
        xyz[m] = add(xyz[b], rotate(sub(xyz[m], xyz[b]), axis, phi))


def phosphate_oxygen(p, o5, o3, cat, op):
    """Non-bridging oxygen op of the phosphate at p with bridging oxygens o5
    and o3: PHO_OPX from p, at equal angles to o5 and o3 and half of PHO_XPX
    from their bisecting plane, on the side of op in the component."""
    u, v = unit(sub(o5, p)), unit(sub(o3, p))
    bis = unit(add(u, v))
    w = unit(cross(u, v))
    half = math.radians(PHO_XPX / 2.0)
    cp = cat["P"][1]
    side = dot(cross(sub(cat["O5'"][1], cp), sub(cat["OP3"][1], cp)), sub(cat[op][1], cp))
    d = add(mul(bis, -math.cos(half)), mul(w, math.sin(half) if side > 0 else -math.sin(half)))
    return add(p, mul(d, PHO_OPX))


def build_na_entry(res, cifs, rings, name=None, first5=False, last3=False):
    cat, cbonds = cifs[res]
    e = Entry(name or res)
    e.parent = res
    e.kind = "na"
    dna = res.startswith("D")
    kind = "dna" if dna else "rna"
    glyn, chi4 = ("N9", "C4") if is_purine(res) else ("N1", "C2")
    nb = {}
    for a, b in cbonds:
        nb.setdefault(a, []).append(b)
        nb.setdefault(b, []).append(a)
    pseudo = NA_PSEUDO.get(res, {})
    members = {m: q for q, ms in pseudo.items() for m in ms.split()}
    # base atoms in component order, hydrogens after their atom, pseudo atoms
    # after their last member. The sugar precedes the base, so that the
    # stereo pairs H5'/H5'' and H2'/H2'' come before base atoms of names
    # with the same stems; O3' comes last, as the last angle's third atom.
    base = []
    heavy_base = [a for a in cat if a not in NA_BACKBONE and cat[a][0] != "H"]
    for a in heavy_base:
        base.append(a)
        for h in [x for x in cat if cat[x][0] == "H" and x in nb.get(a, [])]:
            base.append(h)
            q = members.get(h)
            if q and pseudo[q].split()[-1] == h:
                base.append(q)
    # The ring atoms in the order of the open ring from C4' (DELTA moves
    # C3' and what follows, NU2 the atoms after C2', NU1 those after C1':
    # H1', O4' and the base).
    sugar2 = ["C2'", "H2'", "H2''", "Q2'"] if dna else ["C2'", "H2'", "O2'", "HO2'"]
    proper = ([] if first5 else ["P", "OP1", "OP2"]) + (["HO5'"] if first5 else []) + \
        ["O5'", "C5'", "H5'", "H5''", "Q5'", "C4'", "H4'", "C3'", "H3'"] + sugar2 + \
        ["C1'", "H1'", "O4'"] + base + ["O3'"] + (["HO3'"] if last3 else [])
    if dna:
        pseudo = dict(pseudo, **{"Q2'": "H2' H2''"})
    pseudo = dict(pseudo, **{"Q5'": "H5' H5''"})
    # coordinates: the sugar ring in the standard pucker, every other atom
    # carried over from the component by the frame of its nearest ring atoms
    ring = rings[res]
    xyz = {a: ring[a] for a in RING}
    ringnb = {RING[j]: (RING[(j - 1) % 5], RING[(j + 1) % 5]) for j in range(5)}
    elem = {a: cat[a][0] for a in cat}
    elem["HO5'"] = "H"

    def carry(a, anchor):
        p0, p1 = ringnb[anchor]
        return transfer((cat[p0][1], cat[anchor][1], cat[p1][1]), (xyz[p0], xyz[anchor], xyz[p1]), cat[a][1])
    # atoms bonded to ring atoms, and the atoms beyond them rigidly with them
    for a in proper:
        if a in xyz or a not in cat or a in pseudo:
            continue
        # nearest ring atom along the bonds
        seen, front, anchor = {a}, [a], None
        while front and anchor is None:
            nxt = []
            for x in front:
                for y in nb.get(x, []):
                    if y in RING:
                        anchor = y
                        break
                    if y not in seen:
                        seen.add(y)
                        nxt.append(y)
                if anchor:
                    break
            front = nxt
        xyz[a] = carry(a, anchor)
    # hydrogens at nuclear distances along the component's directions
    for a in proper:
        if elem.get(a) == "H" and a in cat:
            x = nb[a][0]
            xyz[a] = add(xyz[x], mul(unit(sub(xyz[a], xyz[x])), XH_LENGTH[elem[x]]))
    if "H71" in proper:
        hs = ["H71", "H72", "H73"]
        new = xh3(xyz["C5"], xyz["C7"], xyz["H71"], XH_LENGTH["C"], TETRAHEDRAL)
        for h in hs:
            xyz[h] = min(new, key=lambda p: dist(p, xyz[h]))
            new.remove(xyz[h])
    # the backbone angles at C4' and C5' in the survey values
    open_angle(xyz, "C3'", "C4'", "C5'", NA_C3C4C5[kind], ["C5'", "O5'", "H5'", "H5''"])
    open_angle(xyz, "C4'", "C5'", "O5'", NA_C4C5O5[kind], ["O5'"])
    if first5:
        xyz["HO5'"] = place(xyz["C4'"], xyz["C5'"], xyz["O5'"], XH_LENGTH["O"],
                            angle(cat["C3'"][1], cat["O3'"][1], cat["HO3'"][1]), 180.0)
    bonds = set()
    for a, b in cbonds:
        if a in proper and b in proper:
            bonds.add((a, b))
    if first5:
        bonds.add(("O5'", "HO5'"))

    def mk(nm, tp, p):
        return {"name": nm, "type": tp, "xyz": p, "bonds": [], "pseudo": None}
    lead = []
    if not first5:
        # the phosphate in the survey geometry, with the component's torsions
        xyz["P"] = place(xyz["C4'"], xyz["C5'"], xyz["O5'"], PHO_O5, PHO_O5C,
                         torsion(*[cat[a][1] for a in ("C4'", "C5'", "O5'", "P")]))
        o3 = place(xyz["C5'"], xyz["O5'"], xyz["P"], PHO_OP, PHO_OPO,
                   torsion(*[cat[a][1] for a in ("C5'", "O5'", "P", "OP3")]))
        for op in ("OP1", "OP2"):
            xyz[op] = phosphate_oxygen(xyz["P"], xyz["O5'"], o3, cat, op)
        c3 = place(xyz["O5'"], xyz["P"], o3, NA_C3O3, PHO_COP, -90.0)
        lead = [mk("C3'", "C_ALI", c3), mk("O3'", "O_HYD", o3), mk("P", "P_PHO", xyz["P"])]
        lead[0]["bonds"] = ["-O3'"]
        lead[1]["bonds"] = ["-C3'", "=P"]
    e.atoms += lead
    e.first = len(e.atoms) + 1
    pnb = {}
    for a, b in bonds:
        pnb.setdefault(a, []).append(b)
        pnb.setdefault(b, []).append(a)
    for a in proper:
        if a in pseudo:
            e.atoms.append(mk(a, "PSEUD", None))
        else:
            isbase = a in base
            nbrs = [(b, elem[b]) for b in pnb.get(a, [])]
            if a == "O3'" and not last3:
                nbrs.append(("P", "P"))    # the ester oxygen of the next phosphate
            e.atoms.append(mk(a, na_type(a, elem[a], nbrs, isbase), xyz[a]))
    e.last = len(e.atoms)
    if not last3:
        e.atoms.append(mk("P", "P_PHO", place(xyz["C4'"], xyz["C3'"], xyz["O3'"], PHO_OP, PHO_COP, -150.0)))
        e.atoms[-1]["bonds"] = ["O3'"]
    byname = {a["name"]: a for a in e.atoms[e.first - 1:e.last]}
    order = {a: i for i, a in enumerate(proper)}
    for a, b in sorted(bonds, key=lambda p: (order[p[0]], order[p[1]])):
        byname[a]["bonds"].append(b)
        byname[b]["bonds"].append(a)
    if not first5:
        byname["P"]["bonds"].insert(0, "-O3'")
    if not last3:
        byname["O3'"]["bonds"].append("+P")
    for a in e.atoms[e.first - 1:e.last]:
        a["bonds"].sort(key=lambda r: (TYPE_ELEMENT[e.atoms[index_from(e, a, r) - 1]["type"]] == 1,))
    for q, mem in pseudo.items():
        for m in mem.split():
            byname[m]["pseudo"] = q
    for q, mem in pseudo.items():
        ps = [byname[m]["xyz"] for m in mem.split()]
        byname[q]["xyz"] = mul(tuple(map(sum, zip(*ps))), 1.0 / len(ps))
    order_hydrogens(e)
    if not first5:
        e.angles.append(("ZETA", ["-C3'", "-O3'", "P", "O5'"], None))
        e.angles.append(("ALPHA", ["-O3'", "P", "O5'", "C5'"], None))
    e.angles.append(("BETA", ["HO5'" if first5 else "P", "O5'", "C5'", "C4'"], None))
    e.angles.append(("GAMMA", ["O5'", "C5'", "C4'", "C3'"], None))
    e.angles.append(("DELTA", ["C5'", "C4'", "C3'", "O3'"], None))
    for nm, refs in NA_RING_ANGLES:
        e.angles.append((nm, refs, moved_last(e, refs, NA_OPEN_BONDS)))
    if not dna:
        e.angles.append(("KAPPA", NA_KAPPA, moved_last(e, NA_KAPPA, NA_OPEN_BONDS)))
    refs = ["O4'", "C1'", glyn, chi4]
    e.angles.append(("CHI", refs, moved_last(e, refs, NA_OPEN_BONDS)))
    e.angles.append(("EPSI", ["C4'", "C3'", "O3'", "HO3'" if last3 else "+P"], None))
    to_frame(e)
    return e


def dummy_copy(a, keep):
    b = dict(a)
    b["type"] = "DUMMY"
    b["bonds"] = [r for r in a["bonds"] if r.lstrip("+-=") in keep]
    b["pseudo"] = None
    return b


def na_linker_entry(nuc):
    """Linker residue between nucleotides: the backbone of a nucleotide as
    dummy atoms (P O5' C5' C4' C3' O3'), joined like a nucleotide."""
    e = Entry("LN")
    keep = ["P", "O5'", "C5'", "C4'", "C3'", "O3'"]
    e.atoms = [dict(a) for a in nuc.atoms[:nuc.first - 1]]
    e.first = len(e.atoms) + 1
    for a in nuc.atoms[nuc.first - 1:nuc.last]:
        if a["name"] in keep:
            e.atoms.append(dummy_copy(a, keep))
    e.last = len(e.atoms)
    e.atoms.append(dict(nuc.atoms[-1]))
    e.angles = [("LNK1", ["-C3'", "-O3'", "P", "O5'"], None), ("LNK2", ["-O3'", "P", "O5'", "C5'"], None),
                ("LNK3", ["P", "O5'", "C5'", "C4'"], None), ("LNK4", ["O5'", "C5'", "C4'", "C3'"], None),
                ("LNK5", ["C4'", "C3'", "O3'", "+P"], None)]
    return e


def mixed_linker_entry(name, gly, nuc, geo):
    """Linker residue from a nucleotide to an amino acid (na_to_aa) or back:
    leading overlap atoms of the one, trailing of the other, dummy atoms
    between them in the covalent geometry of both."""
    L_CAC, L_CO, A_CACO = geo.carbonyl()
    l_cn, a_cacn, _ = geo.link("*")
    e = Entry(name)

    def mk(nm, p, bonds):
        return {"name": nm, "type": "DUMMY", "xyz": p, "bonds": bonds, "pseudo": None}
    if name == "LNA":
        lead = [dict(a) for a in nuc.atoms[:nuc.first - 1]]
        c3, o3, p = (a["xyz"] for a in lead)
        n = place(c3, o3, p, 1.60, 104.0, -60.0)
        ca = place(o3, p, n, 1.46, 120.0, 180.0)
        c = place(p, n, ca, L_CAC, 111.0, -60.0)
        o = place(n, ca, c, L_CO, A_CACO, 0.0)
        nn = place(o, ca, c, l_cn, a_cacn, 180.0)
        e.atoms = lead + [mk("P", p, ["-O3'", "N"]), mk("N", n, ["P", "CA"]), mk("CA", ca, ["N", "C"]),
                          mk("C", c, ["CA", "O", "+N"]), mk("O", o, ["C"])]
        e.atoms[1]["bonds"] = ["-C3'", "=P"]
        e.first, e.last = 4, 8
        e.atoms.append({"name": "N", "type": "N_AMI", "xyz": nn, "bonds": ["C"], "pseudo": None})
        e.angles = [("LNK1", ["-C3'", "-O3'", "P", "N"], None), ("LNK2", ["-O3'", "P", "N", "CA"], None),
                    ("LNK3", ["P", "N", "CA", "C"], None), ("LNK4", ["N", "CA", "C", "+N"], None)]
    else:
        lead = [dict(a) for a in gly.atoms[:3]]
        prop = {a["name"]: a for a in gly.atoms[gly.first - 1:gly.last]}
        n, h, ca = prop["N"]["xyz"], prop["H"]["xyz"], prop["CA"]["xyz"]
        cm = lead[1]["xyz"]
        c3 = place(cm, n, ca, 1.52, 110.0, 180.0)
        o3 = place(n, ca, c3, NA_C3O3, 109.5, 180.0)
        pp = place(ca, c3, o3, PHO_OP, PHO_COP, 180.0)
        e.atoms = lead + [mk("N", n, ["-C", "CA", "H"]), mk("H", h, ["N"]), mk("CA", ca, ["N", "C3'"]),
                          mk("C3'", c3, ["CA", "O3'"]), mk("O3'", o3, ["C3'", "+P"])]
        e.first, e.last = 4, 8
        e.atoms.append({"name": "P", "type": "P_PHO", "xyz": pp, "bonds": ["O3'"], "pseudo": None})
        e.angles = [("LNK1", ["-CA", "-C", "N", "CA"], None), ("LNK2", ["-C", "N", "CA", "C3'"], None),
                    ("LNK3", ["N", "CA", "C3'", "O3'"], None), ("LNK4", ["CA", "C3'", "O3'", "+P"], None)]
    to_frame(e)
    return e


# ---------------------------------------------------------------------------
# Spectrum types: name, dimensions, transfer paths (probability, path text).
# Atom words are atom-type patterns, "dim:" marks the atom measured in a
# dimension, "~" the through-space step, "(...)" a branch.
SPECTRA = [
    ("NOESY", "H1 H2", [(1.0, "H1:H* ~ H2:H*")]),
    ("N15NOESY", "H1 H2 N2", [(1.0, "H1:H* ~ H2:H_AMI N2:N*")]),
    ("C13NOESY", "H1 H2 C2", [(1.0, "H1:H* ~ H2:H_ALI C2:C_ALI")]),
    ("C13AROMNOESY", "H1 H2 C2", [(1.0, "H1:H* ~ H2:H_ARO C2:C_ARO")]),
    ("N15HSQC", "H N", [(1.0, "H:H_AMI N:N*")]),
    ("C13HSQC", "H C", [(1.0, "H:H_ALI C:C_ALI"), (1.0, "H:H_ARO C:C_ARO")]),
    ("HNCO", "H N C", [(1.0, "H:H_AMI N:N_AMI C:C_BYL")]),
    ("HNCA", "H N C", [(1.0, "H:H_AMI N:N_AMI C:C_ALI"),
                       (0.8, "H:H_AMI N:N_AMI C_BYL C:C_ALI")]),
    ("HN(CO)CA", "H N C", [(1.0, "H:H_AMI N:N_AMI C_BYL C:C_ALI")]),
    ("HN(CA)CO", "H N C", [(1.0, "H:H_AMI N:N_AMI C_ALI C:C_BYL")]),
    ("HNCACB", "H N C", [(1.0, "H:H_AMI N:N_AMI C:C_ALI"),
                         (1.0, "H:H_AMI N:N_AMI C_ALI C:C_ALI"),
                         (0.8, "H:H_AMI N:N_AMI C_BYL C:C_ALI"),
                         (0.8, "H:H_AMI N:N_AMI C_BYL C_ALI C:C_ALI")]),
    ("CBCA(CO)NH", "C N H", [(1.0, "C:C_ALI C_BYL N:N_AMI H:H_AMI"),
                             (1.0, "C:C_ALI C_ALI C_BYL N:N_AMI H:H_AMI")]),
    ("HBHA(CO)NH", "HC N H", [(1.0, "HC:H_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                              (1.0, "HC:H_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI")]),
    ("C(CO)NH", "C N H", [(1.0, "C:C_ALI C_BYL N:N_AMI H:H_AMI"),
                          (1.0, "C:C_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                          (1.0, "C:C_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                          (1.0, "C:C_ALI C_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI")]),
    ("H(CCO)NH", "HC N H", [(1.0, "HC:H_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                            (1.0, "HC:H_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                            (1.0, "HC:H_ALI C_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI"),
                            (1.0, "HC:H_ALI C_ALI C_ALI C_ALI C_ALI C_BYL N:N_AMI H:H_AMI")]),
    ("HNHA", "H N HA", [(1.0, "H:H_AMI N:N_AMI C_ALI HA:H_ALI")]),
    ("HCCH-TOCSY", "H1 C1 H2", [(1.0, "H1:H_ALI C1:C_ALI H2:H_ALI"),
                                (1.0, "H1:H_ALI C1:C_ALI C_ALI H2:H_ALI"),
                                (1.0, "H1:H_ALI C1:C_ALI C_ALI C_ALI H2:H_ALI"),
                                (1.0, "H1:H_ALI C1:C_ALI C_ALI C_ALI C_ALI H2:H_ALI")]),
    ("TOCSY", "H1 H2", [(1.0, "H1:H* C* H2:H*"), (1.0, "H1:H* C* C* H2:H*"),
                        (1.0, "H1:H* C* C* C* H2:H*"), (1.0, "H1:H* N* C* H2:H*")]),
    # One-dimensional proton spectra (the 1D tables of a mixing-time series).
    ("1D", "H1", [(1.0, "H1:H*")]),
]


# ---------------------------------------------------------------------------
def build_library(data):
    cifs = {r: read_cif(os.path.join(data, "chem-comp", r + ".cif")) for r in STANDARD}
    tables = read_targets(data)
    entries = [build_entry(r, cifs, tables) for r in STANDARD]
    entries.append(build_entry("CYS", cifs, tables, name="CYSS", drop=("HG",)))
    entries.append(build_entry("HIS", cifs, tables, name="HISD", drop=("HE2",), acceptors=("NE2",)))
    entries.append(build_entry("HIS", cifs, tables, name="HISE", drop=("HD1",), acceptors=("ND1",)))
    entries.append(build_entry("ASP", cifs, tables, name="ASPH", drop=()))
    entries.append(build_entry("GLU", cifs, tables, name="GLUH", drop=()))
    variants = [("CYSS", "CYS", ("HG",), ()), ("HISD", "HIS", ("HE2",), ("NE2",)),
                ("HISE", "HIS", ("HD1",), ("ND1",)), ("ASPH", "ASP", (), ()), ("GLUH", "GLU", (), ())]
    for r in STANDARD:
        entries.append(build_entry(r, cifs, tables, name=r + "+", nterm=True))
    for v, r, drop, acc in variants:
        entries.append(build_entry(r, cifs, tables, name=v + "+", nterm=True, drop=drop, acceptors=acc))
    for r in STANDARD:
        entries.append(build_entry(r, cifs, tables, name=r + "-", cterm=True))
    for v, r, drop, acc in variants:
        entries.append(build_entry(r, cifs, tables, name=v + "-", cterm=True, drop=drop, acceptors=acc))
    gly = [e for e in entries if e.name == "GLY"][0]
    entries.append(linker_entry(gly))
    entries.append(tensor_entry(entries[-1]))
    for r in NUCLEOTIDES:
        cifs[r] = read_cif(os.path.join(data, "chem-comp", r + ".cif"))
        methylene_labels(cifs[r][0])
    rings = {r: pucker_ring(cifs[r][0], "dna" if r.startswith("D") else "rna") for r in NUCLEOTIDES}
    for r in NUCLEOTIDES:
        entries.append(build_na_entry(r, cifs, rings))
    for r in NUCLEOTIDES:
        entries.append(build_na_entry(r, cifs, rings, name=r + "+", first5=True))
    for r in NUCLEOTIDES:
        entries.append(build_na_entry(r, cifs, rings, name=r + "-", last3=True))
    dc = [e for e in entries if e.name == "DC"][0]
    entries.append(na_linker_entry(dc))
    entries.append(mixed_linker_entry("LNA", gly, dc, Geometry(tables, "GLY")))
    entries.append(mixed_linker_entry("LAN", gly, dc, Geometry(tables, "GLY")))
    stats = read_shifts(os.path.join(data, "shift-statistics", "aa_filt.csv"))
    for kind in ("rna", "dna"):
        stats.update(read_shifts(os.path.join(data, "shift-statistics", kind + "_filt.csv")))
    return entries, stats, cifs, tables


def read_shifts(path):
    stats = {}
    with open(path) as f:
        for row in csv.DictReader(f):
            res, at = row["comp_id"], row["atom_id"]
            at = CS_GROUPS.get((res, at), at)
            sd = float(row["std"]) if row["std"] else 0.0
            stats[(res, at)] = (int(row["count"]), float(row["avg"]), sd,
                                float(row["min"]), float(row["max"]))
    return stats


def write_library(path, entries, stats):
    out = []
    out.append("# Standard residue library: the 20 amino acids with all hydrogens, their")
    out.append("# variants, a linker and a tensor residue, chemical-shift statistics and")
    out.append("# spectrum types; RNA and DNA nucleotides with 5' (+) and 3' (-) forms and")
    out.append("# their linkers.")
    out.append("# Generated by tools/make_stdlib.py from the standard geometry of the amino")
    out.append("# acids, wwPDB chemical components and BMRB shift statistics. Do not edit;")
    out.append("# change the generator and regenerate.")
    out.append("")
    out.append("ATOMTYPES %5d%10.2f" % (len(ATOM_TYPES), CORR14))
    for i, (nm, rad, hb, el, mass) in enumerate(ATOM_TYPES, 1):
        out.append("%4d %-5s%10.2f%5d%5d%10.4f" % (i, nm, rad, hb, el, mass))
    out.append("")
    for e in entries:
        out.append("")
        out.append("RESIDUE   %-5s%5d%5d%5d%5d" % (e.name, len(e.angles), len(e.atoms), e.first, e.last))
        for j, (nm, refs, last) in enumerate(e.angles, 1):
            idx = [e.index(r) for r in refs]
            out.append("%4d %-5s%5d%5d%10.4f%5d%5d%5d%5d%5d" % (j, nm, 0, 0, 0.0, *idx, last or 0))
        for i, a in enumerate(e.atoms, 1):
            con = [index_from(e, a, r) for r in a["bonds"]] + [0] * (4 - len(a["bonds"]))
            pa = e.index(a["pseudo"]) if a["pseudo"] else 0
            x, y, z = a["xyz"]
            out.append("%4d %-5s%-5s%5d%10.4f%10.4f%10.4f%10.4f%5d%5d%5d%5d%5d" %
                       (i, a["name"], a["type"], 0, 0.0, x, y, z, *con, pa))
    rows = []
    for e in entries:
        if not e.parent:
            continue
        for a in e.atoms[e.first - 1:e.last]:
            s = stats.get((e.parent, a["name"]))
            if s:
                rows.append((e.name, a["name"]) + s)
    out.append("")
    out.append("")
    out.append("CSTABLE   %5d" % len(rows))
    for k, (res, at, n, mean, sd, lo, hi) in enumerate(rows, 1):
        out.append("%4d %-5s %-5s%8d%9.3f%9.3f%9.3f%9.3f" % (k, res, at, n, mean, sd, lo, hi))
    out.append("")
    for nm, dims, paths in SPECTRA:
        out.append("")
        out.append("SPECTRUM " + nm + " " + dims)
        for p, text in paths:
            out.append("%6.3f %s" % (p, text))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# Self-checks
class Checker:
    def __init__(self):
        self.faults = []

    def fail(self, text):
        self.faults.append(text)


REF_BOND = {frozenset(("H", "C")): 1.08, frozenset(("C",)): 1.48, frozenset(("H", "N")): 1.00,
            frozenset(("C", "N")): 1.37, frozenset(("H", "O")): 0.96, frozenset(("C", "O")): 1.31,
            frozenset(("H", "S")): 1.33, frozenset(("C", "S")): 1.81, frozenset(("O", "P")): 1.57}
ELSYM = {1: "H", 6: "C", 7: "N", 8: "O", 15: "P", 16: "S"}


def check_library(entries, stats, cifs, tables, csv_path, ck):
    names = [e.name for e in entries]
    if len(set(names)) != len(names):
        ck.fail("duplicate residue names")
    ca_sign = None
    for e in entries:
        at = e.atoms
        pos = lambda r: at[e.index(r) - 1]["xyz"]
        el = lambda a: TYPE_ELEMENT[a["type"]]
        # names, connectivity, pseudo pointers
        proper = [a["name"] for a in at[e.first - 1:e.last]]
        if len(set(proper)) != len(proper):
            ck.fail("%s: duplicate atom names" % e.name)
        angn = [a[0] for a in e.angles]
        if len(set(angn)) != len(angn):
            ck.fail("%s: duplicate angle names" % e.name)
        # The spectrum types follow amide nitrogens: every amino acid's own
        # backbone nitrogen is one (charged N-terminal amine excepted).
        base = e.name.rstrip("+-")
        if base in STANDARD or base in ("CYSS", "HISD", "HISE", "ASPH", "GLUH"):
            n = [a for a in at[e.first - 1:e.last] if a["name"] == "N"]
            want = "N_AMO" if e.name.endswith("+") else "N_AMI"
            if n and n[0]["type"] != want:
                ck.fail("%s: backbone N typed %s, not %s" % (e.name, n[0]["type"], want))
        con = {}
        for i, a in enumerate(at, 1):
            con[i] = [index_from(e, a, r) for r in a["bonds"]]
            if len(con[i]) > 4:
                ck.fail("%s %s: more than 4 bonds" % (e.name, a["name"]))
        for i in con:
            for j in con[i]:
                if i not in con[j]:
                    ck.fail("%s: inconsistent connectivity %s-%s" % (e.name, at[i - 1]["name"], at[j - 1]["name"]))
        for i, a in enumerate(at, 1):
            if a["pseudo"]:
                p = e.index(a["pseudo"])
                pa = at[p - 1]
                if not (e.first <= p <= e.last) or el(pa) != 0 or (pa["pseudo"] and el(at[e.index(pa["pseudo"]) - 1]) != 0):
                    ck.fail("%s: wrong pseudo pointer of %s" % (e.name, a["name"]))
            if el(a) == 0:
                mem = [b for b in at if b["pseudo"] == a["name"]]
                if not mem:
                    ck.fail("%s: pseudo atom %s without members" % (e.name, a["name"]))
                else:
                    m = mul(tuple(map(sum, zip(*[b["xyz"] for b in mem]))), 1.0 / len(mem))
                    if max(abs(m[k] - a["xyz"][k]) for k in range(3)) > 0.001:
                        ck.fail("%s: pseudo atom %s off its members' mean" % (e.name, a["name"]))
        # angle order
        for j, (nm, refs, last) in enumerate(e.angles):
            a3 = e.index(refs[2])
            hi = last and e.index(last) if isinstance(last, str) else (last or len(at))
            moved = set(range(a3 + 1, hi + 1))
            for nm2, refs2, _ in e.angles[:j]:
                if any(e.index(r) in moved for r in refs2):
                    ck.fail("%s: angle %s affects %s" % (e.name, nm, nm2))
        # geometry of the consistency check
        for i in con:
            for j in con[i]:
                if i < j:
                    ei, ej = el(at[i - 1]), el(at[j - 1])
                    if ei in ELSYM and ej in ELSYM:
                        ref = REF_BOND.get(frozenset((ELSYM[ei], ELSYM[ej])))
                        if ref and abs(dist(at[i - 1]["xyz"], at[j - 1]["xyz"]) - ref) > 0.2 * ref:
                            ck.fail("%s: unusual bond %s-%s" % (e.name, at[i - 1]["name"], at[j - 1]["name"]))
            for x in range(len(con[i])):
                for y in range(x + 1, len(con[i])):
                    g = angle(at[con[i][x] - 1]["xyz"], at[i - 1]["xyz"], at[con[i][y] - 1]["xyz"])
                    if not 90.0 <= g <= 140.0:
                        ck.fail("%s: unusual angle at %s = %.1f" % (e.name, at[i - 1]["name"], g))
            # tetrahedral hydrogens
            if len(con[i]) == 4:
                nb = [at[j - 1] for j in con[i]]
                hs = [b for b in nb if el(b) == 1]
                if len(hs) in (2, 3):
                    heavy = [b for b in nb if el(b) != 1]
                    A = heavy[0]
                    B = None
                    for j in con[at.index(A) + 1]:
                        b = at[j - 1]
                        if j != i and el(b) > 1:
                            B = b
                            break
                    if B is None:
                        continue
                    R, H2, H3 = (hs[0], hs[1], hs[2]) if len(hs) == 3 else (heavy[1], hs[0], hs[1])
                    c = at[i - 1]["xyz"]
                    t0 = torsion(B["xyz"], A["xyz"], c, R["xyz"])
                    rel = [(torsion(B["xyz"], A["xyz"], c, X["xyz"]) - t0 + 540) % 360 - 180 for X in (H2, H3)]
                    tol = 0.5 if len(hs) == 3 else 5.0
                    for r, X in zip(rel, (H2, H3)):
                        if min(abs(r - 120), abs(r + 120)) > tol:
                            ck.fail("%s: relative torsion of %s = %.1f" % (e.name, X["name"], r))
                    if rel[1] > rel[0]:
                        ck.fail("%s: %s and %s in wrong order" % (e.name, H2["name"], H3["name"]))
                    if len(hs) == 3 and at[i - 1]["type"].startswith("C"):
                        new = xh3(A["xyz"], c, R["xyz"], dist(c, R["xyz"]),
                                  math.radians(angle(A["xyz"], c, R["xyz"])))
                        dev = max(dist(p, q["xyz"]) for p, q in zip(new, (R, H2, H3)))
                        if dev > 0.001:
                            ck.fail("%s: %s group not symmetric (%.4f)" % (e.name, at[i - 1]["name"], dev))
        if not e.parent:
            continue
        if e.kind == "na":
            check_nucleotide(e, cifs, ck)
            continue
        # comparison with the standard geometry of the residue form
        cat, cbonds = cifs[e.parent]
        geo = e.geo
        lookup = {a["name"]: a for a in at[e.first - 1:e.last]}
        nb = {}
        for a in lookup:
            for r in lookup[a]["bonds"]:
                if r in lookup and TYPE_ELEMENT[lookup[r]["type"]] > 0:
                    nb.setdefault(a, []).append(r)
        for a in nb:
            for b in nb[a]:
                if a > b:
                    continue
                d1 = dist(lookup[a]["xyz"], lookup[b]["xyz"])
                try:
                    d0 = geo.bond(a, b)
                except KeyError as err:
                    ck.fail(str(err))
                    continue
                hyd = a.startswith("H") or b.startswith("H")
                if abs(d0 - d1) > (1e-3 if hyd else BOND_SPAN):
                    ck.fail("%s: bond %s-%s %.3f, standard %.3f" % (e.name, a, b, d1, d0))
        for b in nb:
            for x in range(len(nb[b])):
                for y in range(x + 1, len(nb[b])):
                    a, c = nb[b][x], nb[b][y]
                    # the amide proton on the bisector of the peptide plane
                    if b == "N" and not e.nterm and "H" in (a, c):
                        continue
                    try:
                        g0 = geo.angle(a, b, c)
                    except KeyError as err:
                        ck.fail(str(err))
                        continue
                    g1 = angle(lookup[a]["xyz"], lookup[b]["xyz"], lookup[c]["xyz"])
                    if abs(g0 - g1) > ANGLE_SPAN:
                        ck.fail("%s: angle %s-%s-%s %.2f, standard %.2f" % (e.name, a, b, c, g1, g0))
        # chirality: same hand as the component (L), also CB of ILE and THR
        if e.parent != "GLY":
            s0 = chiral(cat["CA"][1], cat["N"][1], cat["C"][1], cat["CB"][1])
            s1 = chiral(lookup["CA"]["xyz"], lookup["N"]["xyz"], lookup["C"]["xyz"], lookup["CB"]["xyz"])
            if s0 * s1 <= 0:
                ck.fail("%s: wrong hand at CA" % e.name)
            if ca_sign is None:
                ca_sign = s1 > 0
            elif (s1 > 0) != ca_sign:
                ck.fail("%s: CA hand differs from the other residues" % e.name)
        for cb, sub3 in (("ILE", ("CA", "CG1", "CG2")), ("THR", ("CA", "OG1", "CG2"))):
            if e.parent == cb:
                s0 = chiral(cat["CB"][1], *[cat[x][1] for x in sub3])
                s1 = chiral(lookup["CB"]["xyz"], *[lookup[x]["xyz"] for x in sub3])
                if s0 * s1 <= 0:
                    ck.fail("%s: wrong hand at CB" % e.name)
        # the proline ring closed in the endo pucker
        if e.parent == "PRO":
            chi1 = torsion(*[lookup[a]["xyz"] for a in ("N", "CA", "CB", "CG")])
            if abs(chi1 - PRO_CHI1) > 8.0:
                ck.fail("%s: ring pucker CHI1 %.1f, wanted %.1f" % (e.name, chi1, PRO_CHI1))
        # common peptide carbonyl
        L_CAC, L_CO, A_CACO = geo.carbonyl()
        if not e.cterm and (abs(angle(lookup["CA"]["xyz"], lookup["C"]["xyz"], lookup["O"]["xyz"]) - A_CACO) > 0.01 or
                            abs(dist(lookup["C"]["xyz"], lookup["O"]["xyz"]) - L_CO) > 0.001):
            ck.fail("%s: carbonyl geometry" % e.name)
        # planarity of rings and peptide groups
        groups = []
        if e.parent in RINGS:
            groups.append([r for r in RINGS[e.parent].split() if r in lookup])
        if e.first > 1:
            groups.append(["-CA", "-C", "-O", "N", "CA", "CD" if e.parent == "PRO" else "H"])
        if e.last < len(at):
            groups.append(["CA", "C", "O", "+N"])
        for grp in groups:
            pts = [pos(r) for r in grp]
            if planarity(pts) > 0.02:
                ck.fail("%s: group %s not planar (%.3f)" % (e.name, " ".join(grp), planarity(pts)))
    # shift statistics: backbone means equal to the averages of the data
    with open(csv_path) as f:
        for row in csv.DictReader(f):
            if row["atom_id"] in ("N", "CA", "C", "H", "HA") and row["comp_id"] in STANDARD:
                s = stats.get((row["comp_id"], row["atom_id"]))
                if s is None or abs(s[1] - float(row["avg"])) > 1e-9:
                    ck.fail("shift mean of %s %s" % (row["comp_id"], row["atom_id"]))


def check_nucleotide(e, cifs, ck):
    """Nucleotide geometry against the component (the phosphate and the
    angle at O5' against the survey values): bonds within 0.02 A,
    hydrogens at nuclear distances, angles within 2 degrees, the base planar
    with C1', the hand of the sugar centres, the pro-S and pro-R
    hydrogens of C5' and C2', and the sugar pucker."""
    cat, cbonds = cifs[e.parent]
    kind = "dna" if e.parent.startswith("D") else "rna"
    lookup = {a["name"]: a for a in e.atoms[e.first - 1:e.last]}
    nb = {}
    for a, b in cbonds:
        if a not in lookup or b not in lookup:
            continue
        nb.setdefault(a, []).append(b)
        nb.setdefault(b, []).append(a)
        d0, d1 = dist(cat[a][1], cat[b][1]), dist(lookup[a]["xyz"], lookup[b]["xyz"])
        if "H" in (cat[a][0], cat[b][0]):
            h, x = (a, b) if cat[a][0] == "H" else (b, a)
            d0 = XH_LENGTH[cat[x][0]]
            tol = 1e-3
        else:
            tol = 0.02
        d0 = na_survey(NA_SURVEY_BONDS, (a, b)) or d0
        if abs(d0 - d1) > tol:
            ck.fail("%s: bond %s-%s %.3f, ideal %.3f" % (e.name, a, b, d1, d0))
    for b in nb:
        for x in range(len(nb[b])):
            for y in range(x + 1, len(nb[b])):
                a, c = nb[b][x], nb[b][y]
                g0 = angle(cat[a][1], cat[b][1], cat[c][1])
                g1 = angle(lookup[a]["xyz"], lookup[b]["xyz"], lookup[c]["xyz"])
                # the ring angles of the component belong to its own pucker
                tol = RING_ANGLE_SPAN if {a, b, c} <= set(RING) else 2.0
                # the phosphodiester backbone against the survey values
                g0 = na_survey(NA_SURVEY_ANGLES, (a, b, c)) or g0
                g0 = na_survey(NA_SURVEY_KIND[kind], (a, b, c)) or g0
                # opening C3'-C4'-C5' narrows the other angles at C4' to C5'
                if b == "C4'" and "C5'" in (a, c):
                    tol = max(tol, NA_C4_SPAN)
                if abs(g0 - g1) > tol:
                    ck.fail("%s: angle %s-%s-%s %.1f, ideal %.1f" % (e.name, a, b, c, g1, g0))
    base = [a for a in lookup if a not in NA_BACKBONE and lookup[a]["type"] != "PSEUD"
            and not (e.parent == "DT" and a in ("H71", "H72", "H73"))] + ["C1'"]
    if planarity([lookup[a]["xyz"] for a in base]) > 0.02:
        ck.fail("%s: base not planar with C1' (%.3f)" % (e.name, planarity([lookup[a]["xyz"] for a in base])))
    glyn = "N9" if is_purine(e.parent) else "N1"
    centres = [("C1'", ("O4'", "C2'", glyn)), ("C3'", ("C4'", "C2'", "O3'")), ("C4'", ("O4'", "C3'", "C5'"))]
    if not e.parent.startswith("D"):
        centres.append(("C2'", ("C1'", "C3'", "O2'")))
    for c, sub3 in centres:
        s0 = chiral(cat[c][1], *[cat[x][1] for x in sub3])
        s1 = chiral(lookup[c]["xyz"], *[lookup[x]["xyz"] for x in sub3])
        if s0 * s1 <= 0:
            ck.fail("%s: wrong hand at %s" % (e.name, c))
    xyz = {a: (None, lookup[a]["xyz"]) for a in lookup}
    for centre, first, second, hs, hr in METHYLENES:
        if hr in lookup and (not pro_s(xyz, centre, first, second, hs) or pro_s(xyz, centre, first, second, hr)):
            ck.fail("%s: %s is not the pro-S hydrogen of %s" % (e.name, hs, centre))
    # the open ring: each angle a dihedral of the tree (first atom outside
    # the moved part, fourth atom in it) moving what it should
    names = [a["name"] for a in e.atoms]
    base_heavy = [a for a in lookup if a not in NA_BACKBONE]
    moved_ok = {"NU1": {"H1'", "O4'"} | set(base_heavy), "CHI": set(base_heavy) - {glyn},
                "KAPPA": {"HO2'"}}
    sugar2 = {"H2'", "H2''", "Q2'"} if e.parent.startswith("D") else {"H2'", "O2'", "HO2'"}
    moved_ok["NU2"] = moved_ok["NU1"] | sugar2 | {"C1'"}
    pseudo = {a["name"] for a in e.atoms[e.first - 1:e.last] if a["type"] == "PSEUD"}
    for nm, refs, last in e.angles:
        a3 = e.index(refs[2])
        hi = last or len(e.atoms)
        moved = set(range(a3 + 1, hi + 1))
        if e.index(refs[0]) in moved or e.index(refs[3]) not in moved:
            ck.fail("%s: angle %s is no dihedral of the tree" % (e.name, nm))
        if nm in moved_ok:
            got = {names[k - 1] for k in moved} - pseudo
            want = moved_ok[nm] - pseudo
            if got != want:
                ck.fail("%s: angle %s moves %s" % (e.name, nm, " ".join(sorted(got ^ want))))
    if not all(x in [a[0] for a in e.angles] for x in ("DELTA", "NU2", "NU1")) or \
            ("KAPPA" in [a[0] for a in e.angles]) == e.parent.startswith("D"):
        ck.fail("%s: sugar angles missing" % e.name)
    # pseudorotation phase of the ring
    x = {a: lookup[a]["xyz"] for a in RING}
    phase, amp = pucker(x)
    # the family of closed rings (ring_family) passes through the standard ring
    if e.name == e.parent:
        rows = ring_family(e, phases=[phase + 0.25 * k for k in range(-40, 41)])
        near = min(rows, key=lambda r: abs((r[0] - phase + 180.0) % 360.0 - 180.0)) if rows else None
        if near is None or abs((near[0] - phase + 180.0) % 360.0 - 180.0) > 0.2 or abs(near[1] - amp) > 0.2 or \
                abs(near[2] - angle(x["C4'"], x["O4'"], x["C1'"])) > 0.1 or \
                abs(near[3] - angle(x["C3'"], x["C4'"], x["O4'"])) > 0.1:
            ck.fail("%s: the family of closed sugar rings misses the standard ring" % e.name)
    want = PUCKER["dna" if e.parent.startswith("D") else "rna"][0]
    if abs((phase - want + 180) % 360 - 180) > 10.0:
        ck.fail("%s: sugar pucker phase %.0f, wanted %.0f" % (e.name, phase % 360, want))


def planarity(pts):
    """Largest distance from the least-squares plane (smallest-eigenvalue normal)."""
    n = len(pts)
    cen = mul(tuple(map(sum, zip(*pts))), 1.0 / n)
    q = [sub(p, cen) for p in pts]
    m = [[sum(p[i] * p[j] for p in q) for j in range(3)] for i in range(3)]
    # inverse iteration for the smallest eigenvector
    v = (1.0, 1.0, 1.0)
    for _ in range(200):
        v = solve3(m, v)
        v = unit(v)
    return max(abs(dot(p, v)) for p in q)


def solve3(m, b):
    eps = 1e-9
    a = [[m[i][j] + (eps if i == j else 0.0) for j in range(3)] for i in range(3)]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
           + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    res = []
    for k in range(3):
        c = [row[:] for row in a]
        for i in range(3):
            c[i][k] = b[i]
        res.append((c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0])
                    + c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0])) / det)
    return tuple(res)


# ---------------------------------------------------------------------------
def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--data", default=DEFAULT_DATA, help="reference data directory")
    ap.add_argument("--output", default=DEFAULT_OUTPUT, help="library file to write")
    ap.add_argument("--check", action="store_true",
                    help="run the self-checks and compare a fresh generation with the output file")
    ap.add_argument("--ring-family", metavar="D1,D2,D3", nargs="?", const="0,0,0",
                    help="print the closure angles of the sugar rings the tree admits, by phase, with the "
                         "ring angles at C1', C2', C3' opened by D1, D2, D3 degrees (default 0); write nothing")
    args = ap.parse_args()
    try:
        entries, stats, cifs, tables = build_library(args.data)
    except OSError as e:
        print("make_stdlib: cannot read %s (data directory %s; set QUARN_DATA_DIR or --data)"
              % (e.filename, args.data), file=sys.stderr)
        return 1
    if args.ring_family is not None:
        print_ring_family(entries, tuple(float(v) for v in args.ring_family.split(",")))
        return 0
    ck = Checker()
    check_library(entries, stats, cifs, tables, os.path.join(args.data, "shift-statistics", "aa_filt.csv"), ck)
    for f in ck.faults:
        print("make_stdlib: " + f, file=sys.stderr)
    if ck.faults:
        return 1
    try:
        with open(NA_RING_MACRO) as f:
            macro = f.read()
    except OSError:
        macro = None
    ring = with_ring_table(macro, entries) if macro is not None else None
    if ring is None:
        print("make_stdlib: %s has no closure-bound table" % os.path.relpath(NA_RING_MACRO), file=sys.stderr)
        return 1
    with open(NA_START_MACRO) as f:
        faults = start_faults(f.read(), entries)
    for fault in faults:
        print("make_stdlib: " + fault, file=sys.stderr)
    if faults:
        return 1
    if not args.check:
        write_library(args.output, entries, stats)
        if ring != macro and args.output == DEFAULT_OUTPUT:
            with open(NA_RING_MACRO, "w") as f:
                f.write(ring)
        return 0
    if ring != macro:
        print("make_stdlib: the closure bounds of %s are not the library's; run tools/make_stdlib.py"
              % os.path.relpath(NA_RING_MACRO), file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "standard.lib")
        write_library(fresh, entries, stats)
        with open(fresh) as f1:
            new = f1.read()
    # the written CSTABLE: backbone means of the standard residues as in the data
    table = {}
    lines = new.split("\n")
    k = lines.index([l for l in lines if l.startswith("CSTABLE")][0])
    for l in lines[k + 1:k + 1 + int(lines[k].split()[1])]:
        w = l.split()
        table[(w[1], w[2])] = float(w[4])
    with open(os.path.join(args.data, "shift-statistics", "aa_filt.csv")) as f:
        for row in csv.DictReader(f):
            if row["atom_id"] in ("N", "CA", "C", "H", "HA") and row["comp_id"] in STANDARD:
                key = (row["comp_id"], row["atom_id"])
                if key[0] == "PRO" and key[1] == "H":
                    continue
                if key not in table or abs(table[key] - float(row["avg"])) > 1e-9:
                    print("make_stdlib: CSTABLE mean of %s %s differs from the data" % key, file=sys.stderr)
                    return 1
    try:
        with open(args.output) as f2:
            old = f2.read()
    except OSError:
        old = None
    if new != old:
        print("make_stdlib: %s is not what the generator writes; run tools/make_stdlib.py"
              % os.path.relpath(args.output), file=sys.stderr)
        return 1
    print("make_stdlib: %d residue types checked, library up to date" % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
