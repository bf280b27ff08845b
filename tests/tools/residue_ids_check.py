#!/usr/bin/python3
"""Residue ids of every form in the files quarn writes, read by gemmi and
Biopython.

usage: residue_ids_check.py QUARN LIBDIR CASES

CASES is tests/e2e/cases. quarn reads the sequences of the end-to-end
cases residue-ids-read-back (negative numbers, numbers above 999 and
9999, insertion codes 1001A and 1001B, three chains) and
chain-names-read-back (a chain named by a digit, whose ids are 1_4), and
the shift list and peak list of the first, and writes the sequence, mmCIF, PDB, NEF and
NMR-STAR (2.1, 3.0, 3.1, 3.1 with details) files. Then

- gemmi and Biopython read from the mmCIF file the residues of the
  sequence file but its linker residues LL (which the coordinate and
  exchange files leave out), in order: chain, number and insertion code
  each, and gemmi from the mmCIF file with details too, whose atom types
  name elements only;
- gemmi and Biopython read them from the PDB file too, except the numbers
  outside -999 to 9999 that its columns cannot hold, of which quarn
  warns;
- gemmi reads the NEF file's sequence loop as the same residues, and
  from a NEF file with the peaks of the case (read from a file whose name
  has a blank and a letter outside ASCII) every assignment, each with a
  residue of the sequence and an atom name;
- gemmi reads every NMR-STAR file: one row per written atom, and for each
  row the residue and the shift of its entry in the shift list read.

Exit 0 when all hold, 1 otherwise.
"""
import os
import re
import shutil
import sys
import tempfile
import warnings

import gemmi
from Bio.PDB import MMCIFParser, PDBParser

from quarn_tools import run_quarn

warnings.simplefilter("ignore")
failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL:", text)


def split_id(text):
    """(chain, number, insertion code) of a residue id as quarn writes it."""
    m = re.fullmatch(r"(?:([A-Za-z])|([0-9])_)?(-?\d+)([A-Za-z]?)", text)
    if m is None:
        raise ValueError("residue id " + text)
    return (m.group(1) or m.group(2) or "", int(m.group(3)), m.group(4))


def sequence(path):
    """[(name, (chain, number, insertion))] of a sequence file."""
    out = []
    for line in open(path):
        w = line.split()
        if len(w) == 2:
            out.append((w[0], split_id(w[1])))
    return out


def prot_entries(path):
    """{entry: (shift, atom, residue id)} of an XEASY shift list."""
    out = {}
    for line in open(path):
        w = line.split()
        if len(w) == 5:
            out[int(w[0])] = (float(w[1]), w[3], split_id(w[4]))
    return out


def gemmi_residues(path):
    st = gemmi.read_structure(path)
    return [(r.name, (ch.name, r.seqid.num, r.seqid.icode.strip())) for ch in st[0] for r in ch]


def bio_residues(path, parser):
    s = parser.get_structure("x", path)
    return [(r.get_resname().strip(), (c.id, r.id[1], r.id[2].strip())) for c in s[0] for r in c]


def loop_rows(block, tag):
    """The rows of the loop holding tag, in the block or one of its save
    frames, as {tag: value}; None without such a loop."""
    holders = [block] + [item.frame for item in block if item.frame is not None]
    for holder in holders:
        for item in holder:
            loop = item.loop
            if loop is not None and tag in list(loop.tags):
                tags = list(loop.tags)
                return [{tags[c]: loop.val(r, c) for c in range(loop.width())} for r in range(loop.length())]
    return None


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    quarn, lib, cases = (os.path.abspath(a) for a in sys.argv[1:])
    ids = os.path.join(cases, "residue-ids-read-back")
    chains = os.path.join(cases, "chain-names-read-back")
    with tempfile.TemporaryDirectory() as work:
        for name, seq, prot in (("ids", os.path.join(ids, "ids.seq"), os.path.join(ids, "ids.prot")),
                                ("chains", os.path.join(chains, "chains.seq"), None)):
            lines = ["read seq " + seq, f"write seq {name}.seq", f"write cif {name}.cif",
                     f"write cif {name}d.cif details", f"write pdb {name}.pdb", f"write nef {name}.nef"]
            if prot:
                lines += ["read prot " + prot, f"write prot {name}.prot"]
                # A peak list whose name (its file's) has a blank and a letter
                # outside ASCII, which a frame code cannot hold.
                shutil.copy(os.path.join(ids, "ids.peaks"), os.path.join(work, "sp\u00e9c list.peaks"))
                lines += ['read peaks "sp\u00e9c list.peaks"', f"write nef {name}-peaks.nef"]
                lines += [f"write bmrb {name}{v}.bmrb nmrstar={n}" for v, n in (("21", "2.1"), ("30", "3.0"))]
                lines += [f"write bmrb {name}31.bmrb", f"write bmrb {name}31d.bmrb details"]
            r = run_quarn(quarn, lib, work, lines, macro=False)
            check(r.returncode == 0 and "ERROR" not in r.stdout, name + ": quarn run\n" + r.stdout[-3000:])
            expected = [x for x in sequence(os.path.join(work, name + ".seq")) if x[0] != "LL"]
            wide = [x for x in expected if not -999 <= x[1][1] <= 9999]
            check(("outside -999 to 9999" in r.stdout) == bool(wide),
                  name + ": the warning of numbers the PDB columns cannot hold")
            # Biopython names a blank chain " ", gemmi ""; quarn writes chain A then.
            expected_pdb = [(n, (c or "A", num, ins)) for n, (c, num, ins) in expected if -999 <= num <= 9999]
            expected_cif = [(n, (c or "A", num, ins)) for n, (c, num, ins) in expected]
            cif = os.path.join(work, name + ".cif")
            pdb = os.path.join(work, name + ".pdb")
            check(gemmi_residues(cif) == expected_cif, name + ": gemmi residues of the mmCIF file")
            check(bio_residues(cif, MMCIFParser(QUIET=True)) == expected_cif,
                  name + ": Biopython residues of the mmCIF file")
            # With details: the residues too, and an atom type for each
            # element.
            cifd = os.path.join(work, name + "d.cif")
            check(gemmi_residues(cifd) == expected_cif, name + ": gemmi residues of the mmCIF file with details")
            symbols = list(gemmi.cif.read(cifd).sole_block().find_values("_atom_type.symbol"))
            check(symbols and all(x.strip() not in ("?", ".") for x in symbols),
                  name + ": atom types of the mmCIF file with details: " + " ".join(symbols))
            gp = gemmi_residues(pdb)
            check([x for x in gp if x in expected_pdb] == expected_pdb,
                  name + ": gemmi residues of the PDB file")
            check([x for x in bio_residues(pdb, PDBParser(QUIET=True)) if x in expected_pdb] == expected_pdb,
                  name + ": Biopython residues of the PDB file")
            nef = gemmi.cif.read(os.path.join(work, name + ".nef")).sole_block()
            rows = loop_rows(nef, "_nef_sequence.chain_code")
            got = [(row["_nef_sequence.residue_name"], split_id(
                (row["_nef_sequence.chain_code"] + ("_" if row["_nef_sequence.chain_code"].isdigit() else "")
                 if row["_nef_sequence.chain_code"] != "." else "") + row["_nef_sequence.sequence_code"]))
                   for row in rows]
            check(got == expected, name + ": gemmi sequence loop of the NEF file")
            if not prot:
                continue
            # Every assignment of the peaks (4 rows) names residues of the sequence.
            block = gemmi.cif.read(os.path.join(work, name + "-peaks.nef")).sole_block()
            rows = loop_rows(block, "_nef_peak.peak_id") or []
            check(len(rows) == 4, name + ": gemmi rows of the NEF peak loop")
            known = {rid for _, rid in expected}
            for row in rows:
                for k in (1, 2):
                    rid = split_id(row[f"_nef_peak.chain_code_{k}"] + row[f"_nef_peak.sequence_code_{k}"])
                    check(rid in known and row[f"_nef_peak.atom_name_{k}"] not in ".?",
                          f"{name}: NEF peak {row['_nef_peak.peak_id']} dimension {k}")
            entries = prot_entries(os.path.join(work, name + ".prot"))
            for v in ("21", "30", "31", "31d"):
                path = os.path.join(work, f"{name}{v}.bmrb")
                block = gemmi.cif.read(path).sole_block()
                if v.startswith("31"):
                    rows = loop_rows(block, "_Atom_chem_shift.ID")
                    cols = ("_Atom_chem_shift.ID", "_Atom_chem_shift.Val", "_Atom_chem_shift.Auth_asym_ID",
                            "_Atom_chem_shift.Auth_seq_ID", "_Atom_chem_shift.Auth_atom_ID")
                elif v == "30":
                    rows = loop_rows(block, "_Atom_chem_shift.ID")
                    cols = ("_Atom_chem_shift.ID", "_Atom_chem_shift.Val", None, "_Atom_chem_shift.Auth_seq_ID",
                            "_Atom_chem_shift.Atom_ID")
                else:
                    rows = loop_rows(block, "_Atom_shift_assign_ID")
                    cols = ("_Atom_shift_assign_ID", "_Chem_shift_value", None, "_Residue_author_seq_code",
                            "_Atom_name")
                check(rows is not None and len(rows) >= len(entries), f"{path}: rows of the shift loop")
                for row in rows or []:
                    entry = int(row[cols[0]])
                    if v == "31d" and entry not in entries:
                        continue  # a further row of a pseudo atom, numbered after the entries
                    value, _, rid = entries.get(entry, (None, None, None))
                    text = row[cols[3]] if cols[2] is None else \
                        ("" if row[cols[2]] == "." else row[cols[2]]) + row[cols[3]]
                    ok = value is not None and split_id(text) == rid and \
                        abs(float(row[cols[1]]) - value) <= 1e-6 * max(1.0, abs(value))
                    check(ok, f"{path}: row {entry} ({text} {row[cols[1]]}) against the shift list")
    print("all checks passed" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
