#!/usr/bin/python3
"""Checks the records of written PDB and mmCIF files with gemmi and Biopython.

quarn reads a deposited NMR bundle and writes it as PDB with the full
header (details: SEQRES, HELIX, SHEET, ...), as PDB secondary-structure
records only (ssf) and as mmCIF with details. With gemmi and Biopython this
script checks that

- every line of the PDB files fills the 80 columns of the format;
- the sequence of the SEQRES records, and of the mmCIF entity, has as many
  residues as the molecule (gemmi and Biopython agree), and every model has
  them all;
- the HELIX records name exactly the helices, and the SHEET records exactly
  the strands, of the secondary-structure overview that "structures
  secondary mode=ovw" prints at its default for the same structures, each
  strand in one sheet only;
- the mmCIF file with details holds the same helices (with their class and
  length) and sheets (strands, senses and registrations) as the PDB file,
  as gemmi reads them from its struct_conf, struct_sheet_range and related
  categories, names the method SOLUTION NMR (exptl) and the number of
  models (pdbx_nmr_ensemble);
- mkdssp (Debian's dssp) reads every PDB and mmCIF file written (one
  structure and the bundle, with and without details), an mmCIF file with
  details with the residues and secondary structure that it finds in the
  PDB file of the same structures, and gemmi reads the
  method SOLUTION NMR and the model count (NUMMDL) from every PDB file.

usage: pdb_records_check.py QUARN LIBDIR INPUT.pdb
"""
import os
import re
import subprocess
import sys
import tempfile

import gemmi
from Bio import SeqIO
from Bio.PDB import MMCIFParser, PDBParser


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def overview(text):
    """Helices and strands of the overview table: sets of (start, end)."""
    helices, strands = set(), set()
    for line in text.splitlines():
        m = re.match(r"\s+[A-Z]{3}\s*(-?\d+)\s+[A-Z]{3}\s*(-?\d+)\s+\d+\s+(\S+)", line)
        if not m:
            continue
        rng = (int(m.group(1)), int(m.group(2)))
        (strands if m.group(3) == "Strand" else helices).add(rng)
    return helices, strands


def records(path):
    """Helices and strands of the HELIX and SHEET records as gemmi reads
    them; strands as a list, so that repeats show."""
    st = gemmi.read_structure(path)
    helices = {(h.start.res_id.seqid.num, h.end.res_id.seqid.num) for h in st.helices}
    strands = [(s.start.res_id.seqid.num, s.end.res_id.seqid.num) for sh in st.sheets for s in sh.strands]
    return helices, strands, len(st.sheets)


def main():
    quarn, lib, source = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    if not os.path.exists(source):
        fail("missing data file " + source)
    nres = len(gemmi.read_structure(source)[0][0])
    with tempfile.TemporaryDirectory() as work:
        commands = [f"read pdb {source} unknown=skip"]
        # The header and ssf write the elements that the overview prints at
        # its default.
        commands += ["print part-one", "structures secondary mode=ovw",
                     "write pdb details.pdb all details", "write cif details.cif all details", "write pdb ssf.pdb all ssf",
                     "print part-end", "write pdb plain.pdb all", "write pdb one.pdb", "write pdb one-details.pdb details",
                     "write cif plain.cif all", "write cif one-details.cif details", "quit"]
        env = dict(os.environ, QUARNLIB=lib)
        run = subprocess.run([quarn], input="\n".join(commands) + "\n", text=True, capture_output=True, cwd=work,
                             env=env)
        out = run.stdout
        if run.returncode != 0 or "ERROR" in out:
            print(out[-3000:])
            fail("quarn failed")
        parts = {name: out.split("part-" + name)[1].split("part-")[0] for name in ("one",)}

        for name in ("details.pdb", "ssf.pdb"):
            with open(os.path.join(work, name)) as f:
                short = [i for i, line in enumerate(f, start=1) if len(line.rstrip("\n")) < 80]
            if short:
                fail(f"{name}: {len(short)} lines shorter than 80 columns, first line {short[0]}")
        print("PDB lines: all 80 columns wide")

        details = os.path.join(work, "details.pdb")
        st = gemmi.read_structure(details)
        seqres = [len(e.full_sequence) for e in st.entities if e.full_sequence]
        bio_seqres = [len(r.seq) for r in SeqIO.parse(details, "pdb-seqres")]
        if seqres != [nres] or bio_seqres != [nres]:
            fail(f"SEQRES of {nres} residues read as {seqres} by gemmi, {bio_seqres} by Biopython")
        cif = gemmi.read_structure(os.path.join(work, "details.cif"))
        cif_seq = [len(e.full_sequence) for e in cif.entities if e.full_sequence]
        if cif_seq != [nres]:
            fail(f"mmCIF entity of {nres} residues read as {cif_seq} by gemmi")
        for kind, parser, path in (("PDB", PDBParser(QUIET=True), details),
                                   ("mmCIF", MMCIFParser(QUIET=True), os.path.join(work, "details.cif"))):
            models = list(parser.get_structure("x", path))
            counts = {len(list(m.get_residues())) for m in models}
            if counts != {nres}:
                fail(f"Biopython reads {sorted(counts)} residues per {kind} model, {nres} expected")
        for kind, s in (("PDB", st), ("mmCIF", cif)):
            counts = {sum(len(ch) for ch in m) for m in s}
            if counts != {nres}:
                fail(f"gemmi reads {sorted(counts)} residues per {kind} model, {nres} expected")
        print(f"residues: {nres} in SEQRES (gemmi, Biopython), in the mmCIF entity and in every model")

        for key, name in (("one", "details.pdb"), ("one", "ssf.pdb")):
            h_ovw, s_ovw = overview(parts[key])
            h_rec, s_rec, nsheets = records(os.path.join(work, name))
            if h_rec != h_ovw:
                fail(f"{name}: HELIX records {sorted(h_rec)}, overview {sorted(h_ovw)}")
            if len(s_rec) != len(set(s_rec)):
                fail(f"{name}: a strand in several SHEET records: {sorted(s_rec)}")
            if set(s_rec) != s_ovw:
                fail(f"{name}: SHEET strands {sorted(s_rec)}, overview {sorted(s_ovw)}")
            print(f"{name}: {len(h_rec)} helices and {len(s_rec)} strands in {nsheets} sheets, "
                  "each once, as in the overview")

        # The secondary structure of the mmCIF file is the PDB file's.
        def elements(s):
            helices = [(str(h.start), str(h.end), int(h.pdb_helix_class), h.length) for h in s.helices]
            sheets = [[(str(x.start), str(x.end), x.sense, str(x.hbond_atom2), str(x.hbond_atom1)) for x in sh.strands]
                      for sh in s.sheets]
            return helices, sheets
        found = [0, 0]
        for pdb_name, cif_name in (("details.pdb", "details.cif"), ("one-details.pdb", "one-details.cif")):
            s_pdb = gemmi.read_structure(os.path.join(work, pdb_name))
            s_cif = gemmi.read_structure(os.path.join(work, cif_name))
            if elements(s_cif) != elements(s_pdb):
                fail(f"{cif_name}: secondary structure {elements(s_cif)}, {pdb_name} {elements(s_pdb)}")
            h_cif, sh_cif = elements(s_cif)
            found[0] += len(h_cif)
            found[1] += len(sh_cif)
            block = gemmi.cif.read(os.path.join(work, cif_name)).sole_block()
            method = gemmi.cif.as_string(block.find_value("_exptl.method"))
            models = block.find_value("_pdbx_nmr_ensemble.conformers_submitted_total_number")
            if method != "SOLUTION NMR" or models != str(len(s_cif)):
                fail(f"{cif_name}: method {method!r}, {models} conformers submitted ({len(s_cif)} models)")
            print(f"{cif_name}: {len(h_cif)} helices and {sum(map(len, sh_cif))} strands in {len(sh_cif)} sheets "
                  f"(classes, senses and registrations) as {pdb_name}; SOLUTION NMR, {models} conformers")
        if not found[0] or not found[1]:
            fail("no helices or no sheets in the mmCIF files")

        # Every file read by mkdssp, and its method by gemmi.
        mkdssp = "/usr/bin/mkdssp"
        if not os.path.exists(mkdssp):
            fail("mkdssp is not installed (Debian package dssp, scripts/setup.sh)")
        # (ssf.pdb holds the secondary-structure records alone, no model.)
        names = ["details.pdb", "plain.pdb", "one.pdb", "one-details.pdb", "details.cif", "plain.cif",
                 "one-details.cif"]
        dssp = {}
        for name in names:
            path = os.path.join(work, name)
            r = subprocess.run([mkdssp, "--output-format", "dssp", path, path + ".dssp"], capture_output=True,
                               text=True)
            if r.returncode != 0 or not os.path.exists(path + ".dssp"):
                fail(f"mkdssp cannot read {name}: {r.stderr.strip()[:500]}")
            # Residue number, chain, amino acid and secondary structure of
            # each residue mkdssp found.
            with open(path + ".dssp") as f:
                text = f.read()
            rows = text.split("  #  RESIDUE", 1)[1].splitlines()[1:] if "  #  RESIDUE" in text else []
            dssp[name] = [row[5:17] for row in rows if row[13:14] != "!"]
        # An mmCIF file with details gives mkdssp the residues and the
        # secondary structure of the PDB file of the same structures.
        for cif_name, pdb_name in (("details.cif", "details.pdb"), ("one-details.cif", "one-details.pdb")):
            if not dssp[pdb_name] or dssp[cif_name] != dssp[pdb_name]:
                fail(f"mkdssp: {len(dssp[cif_name])} residues from {cif_name}, {len(dssp[pdb_name])} from "
                     f"{pdb_name}, or another secondary structure")
        for name in names:
            path = os.path.join(work, name)
            if name.endswith(".pdb"):
                s = gemmi.read_structure(path)
                if s.info["_exptl.method"] != "SOLUTION NMR":
                    fail(f"{name}: gemmi reads the method {s.info['_exptl.method']!r}")
                with open(path) as f:
                    nummdl = [line for line in f if line.startswith("NUMMDL")]
                if len(nummdl) != 1 or int(nummdl[0][10:14]) != len(s):
                    fail(f"{name}: NUMMDL {nummdl} for {len(s)} models")
        print(f"mkdssp reads all {len(names)} files, the mmCIF files with details with the residues "
              f"({len(dssp['details.pdb'])}) and secondary structure of the PDB files; every PDB file: "
              f"SOLUTION NMR, NUMMDL = models")


if __name__ == "__main__":
    main()
