#!/usr/bin/env python3
"""Extract the bond-length and bond-angle targets of the 20 amino acids
from the entries of the public monomer library used by refinement programs
(one mmCIF file per residue, <DIR>/<RES>.cif) into the project's own table
data/geometry/amino-acids.csv.

Usage:
  monomer_targets.py DIR [--output FILE]

The table has one row per bond (atom_3 empty) or bond angle:
  residue,atom_1,atom_2,atom_3,value,esd,nucleus,nucleus_esd
value/esd are the target and its standard deviation (A or degrees);
nucleus/nucleus_esd the target of a bond to a hydrogen at the hydrogen's
nuclear position, where the entry gives one (empty otherwise, and for
angles). Rows keep the order of the entry. Standard library only; the
output is deterministic.
"""

import argparse
import os
import shlex
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO, "data", "geometry", "amino-acids.csv")
RESIDUES = ["ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
            "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"]


def loops(path):
    """The loops of an mmCIF file: {category: [row dicts]}."""
    with open(path) as f:
        lines = f.read().split("\n")
    out = {}
    i = 0
    while i < len(lines):
        if lines[i].strip() != "loop_":
            i += 1
            continue
        i += 1
        cols = []
        while i < len(lines) and lines[i].strip().startswith("_"):
            cols.append(lines[i].strip())
            i += 1
        rows = []
        while i < len(lines) and lines[i].strip() and not lines[i].strip().startswith(("#", "loop_", "_")):
            rows.append(shlex.split(lines[i]))
            i += 1
        if cols:
            cat = cols[0].split(".")[0]
            names = [c.split(".")[1] for c in cols]
            out[cat] = [dict(zip(names, r)) for r in rows if len(r) == len(names)]
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("dir", help="directory of the monomer-library entries")
    ap.add_argument("--output", default=DEFAULT_OUTPUT)
    args = ap.parse_args()
    out = ["residue,atom_1,atom_2,atom_3,value,esd,nucleus,nucleus_esd"]
    for res in RESIDUES:
        path = os.path.join(args.dir, res + ".cif")
        try:
            lp = loops(path)
        except OSError as e:
            print("monomer_targets: cannot read %s" % e.filename, file=sys.stderr)
            return 1
        for b in lp.get("_chem_comp_bond", []):
            nuc = b.get("value_dist_nucleus", "")
            nesd = b.get("value_dist_nucleus_esd", "")
            out.append(",".join([res, b["atom_id_1"], b["atom_id_2"], "", b["value_dist"],
                                 b["value_dist_esd"], nuc, nesd]))
        for a in lp.get("_chem_comp_angle", []):
            out.append(",".join([res, a["atom_id_1"], a["atom_id_2"], a["atom_id_3"],
                                 a["value_angle"], a["value_angle_esd"], "", ""]))
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    with open(args.output, "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
