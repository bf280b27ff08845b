#!/usr/bin/env python3
"""The real homodimer 2kko written in every file kind, read by gemmi,
Biopython and mkdssp, and read back by quarn.

Usage: dimer_files_2kko.py QUARN LIBDIR DATADIR [--structures N] [--steps S]
       dimer_files_2kko.py QUARN LIBDIR DATADIR --bundle PDB

quarn reads DATADIR/real/2kko/2kko.nef (two chains of 108 residues that
the reader joins by 20 linker residues) and calculates a short bundle
with the multimer restraints (calc, N conformers of S steps, seed 1; CI
runs 2 of 1500), or reads the bundle PDB (for example the one that
scripts/dimer_2kko.sh keeps with --keep-dir). With the NEF data and the
bundle it writes PDB and mmCIF (all structures, details), the secondary-
structure records (ssf), NEF, NMR-STAR 3.1 (details), the sequence, the
distance and angle restraints and the XEASY shift list. Then:

  - gemmi and Biopython read the PDB and mmCIF files without a warning:
    chains A and B of 108 residues each in every model, no element "?"
    (no linker atom), SEQRES and the mmCIF entity of 108 residues, one
    entity for both chains, every label_entity_id defined;
  - mkdssp reads the PDB and the mmCIF file without a validity message
    (its note that it drops the TURN records of a PDB file aside) and
    finds the 216 residues; its secondary structure of model 1 against
    the HELIX and SHEET records is reported;
  - the HELIX and SHEET records (PDB, as gemmi reads them, and mmCIF)
    are the helices and strands of "structures secondary mode=ovw";
  - gemmi reads the NEF file: 216 residues without linkers, the chain
    ends marked ("end" after A108, "start" at B1); and the NMR-STAR file:
    two entity assemblies of one entity, Comp_index_ID counted within the
    chain, Sf_framecode and Entry_ID in every frame;
  - quarn reads the PDB, mmCIF and NEF files back as the same molecule
    (the chains and the 20 linker residues between them, the sequence
    file written before), the NEF file with the same restraints and
    shifts, and the NMR-STAR file with the same shifts.

Exit status 0 when everything holds, 1 otherwise.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import warnings

import gemmi
from Bio import BiopythonWarning
from Bio.PDB import MMCIFParser, PDBParser

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from quarn_tools import left_out, run_quarn, unexplained_errors  # noqa: E402

RESIDUES = 108
MKDSSP = "/usr/bin/mkdssp"
# What mkdssp says of a valid PDB file that holds TURN records (a record
# of the format version that quarn writes, which mkdssp does not use).
MKDSSP_NOTES = ("Dropped unsupported records: TURN",)

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL:", text)
    return ok


def quarn_run(quarn, lib, work, lines):
    run = run_quarn(quarn, lib, work, lines)
    out = run.stdout + run.stderr
    if run.returncode != 0 or unexplained_errors(out):
        print(out[-4000:])
        check(False, "quarn run failed")
    for line in left_out(out):
        check(False, line)
    return out


def biopython(path):
    """Chains and residue counts per model, and the warnings of the parse."""
    parser = PDBParser() if path.endswith(".pdb") else MMCIFParser()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        s = parser.get_structure("d", path)
    chains = [sorted((c.id, len(c)) for c in m) for m in s]
    return chains, [str(w.message) for w in caught if issubclass(w.category, (BiopythonWarning, UserWarning))]


def ranges(text):
    """Helices and strands of an overview table: sets of (chain, start, end)."""
    helices, strands = set(), set()
    for line in text.splitlines():
        m = re.match(r"\s+[A-Z]{3}\s*([A-Z])(-?\d+)\s+[A-Z]{3}\s*([A-Z])(-?\d+)\s+\d+\s+(\S+)", line)
        if m:
            item = (m.group(1), int(m.group(2)), int(m.group(4)))
            (strands if m.group(5) == "Strand" else helices).add(item)
    return helices, strands


def records(st):
    helices = {(h.start.chain_name, h.start.res_id.seqid.num, h.end.res_id.seqid.num) for h in st.helices}
    strands = [(s.start.chain_name, s.start.res_id.seqid.num, s.end.res_id.seqid.num)
               for sh in st.sheets for s in sh.strands]
    return helices, strands


def mkdssp(path):
    """mkdssp's secondary structure of the first model: {(chain, number): letter},
    and the lines it printed."""
    out = path + ".dssp"
    r = subprocess.run([MKDSSP, "--output-format", "dssp", path, out], capture_output=True, text=True)
    said = [l for l in (r.stdout + r.stderr).splitlines() if l.strip()]
    if not check(r.returncode == 0 and os.path.exists(out), f"mkdssp cannot read {os.path.basename(path)}: {said[:3]}"):
        return {}, said
    ss = {}
    with open(out) as f:
        text = f.read()
    for row in text.split("  #  RESIDUE", 1)[1].splitlines()[1:]:
        if row[13:14] == "!":
            continue
        ss[(row[11], int(row[5:10]))] = row[16]
    return ss, said


def loop(block, tag):
    """Rows (dicts) of the loop that holds tag, in any frame of the block."""
    for item in block:
        frames = [item.frame] if item.frame is not None else []
        for frame in frames:
            table = frame.find_mmcif_category(tag[:tag.index(".") + 1])
            if len(table) and tag in list(table.tags):
                tags = list(table.tags)
                return [dict(zip(tags, (row[i] for i in range(len(tags))))) for row in table]
    return []


def same_file(work, a, b, what):
    with open(os.path.join(work, a)) as f, open(os.path.join(work, b)) as g:
        return check(f.read() == g.read(), f"{what}: {a} and {b} differ")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--structures", type=int, default=2)
    ap.add_argument("--steps", type=int, default=1500)
    ap.add_argument("--bundle", help="check this bundle instead of calculating one")
    args = ap.parse_args()
    quarn, lib, data = (os.path.abspath(p) for p in (args.quarn, args.lib, args.data))
    nef = os.path.join(data, "real", "2kko", "2kko.nef")
    if not os.path.exists(nef):
        print("data missing: " + nef)
        return 1
    if not os.path.exists(MKDSSP):
        print("mkdssp is not installed (Debian package dssp, scripts/setup.sh)")
        return 1
    with tempfile.TemporaryDirectory() as work:
        # The bundle.
        if args.bundle:
            shutil.copy(os.path.abspath(args.bundle), os.path.join(work, "dimer.pdb"))
        else:
            quarn_run(quarn, lib, work, [
                "echo := off", "nproc = 2", f"read nef {nef} unknown=warning", "molecules define *",
                "weight_ide = 1.0", "weight_sym = 0.05", "molecules identity",
                "molecules symdist first=CA second=CA",
                f"calc structures={args.structures} keep={args.structures} steps={args.steps} seed=1 name=dimer"])
        # Every file kind, from the NEF data and the bundle.
        out = quarn_run(quarn, lib, work, [
            f"read nef {nef} unknown=warning", "read pdb dimer.pdb", "print part-ss",
            "structures secondary mode=ovw", "print part-end", "write pdb d.pdb all details",
            "write cif d.cif all details", "write pdb ssf.pdb all ssf", "write nef d.nef",
            "write bmrb d.bmrb details", "write seq d.seq", "write upl d.upl", "write lol d.lol",
            "write aco d.aco", "write prot d.prot"])
        overview = out.split("part-ss", 1)[1].split("part-end", 1)[0] if "part-ss" in out else ""
        # Read back by quarn.
        back = quarn_run(quarn, lib, work, [
            "read pdb d.pdb", "write seq p.seq", "read cif d.cif new", "write seq c.seq",
            "read nef d.nef", "write seq n.seq", "write upl n.upl", "write lol n.lol", "write aco n.aco",
            "write prot n.prot", "read bmrb d.bmrb", "write prot b.prot"])
        check(back.count("236 residues, 1 chain break bridged by 20 linker residues") == 2,
              "read pdb and read cif: the chains joined by 20 linker residues")
        for name in ("p.seq", "c.seq", "n.seq"):
            same_file(work, "d.seq", name, "the molecule read back")
        for a, b in (("d.upl", "n.upl"), ("d.lol", "n.lol"), ("d.aco", "n.aco"), ("d.prot", "n.prot"),
                     ("d.prot", "b.prot")):
            same_file(work, a, b, "restraints and shifts read back")
        with open(os.path.join(work, "d.seq")) as f:
            seq = [l.split() for l in f if l.strip()]
        check(len(seq) == 2 * RESIDUES + 20 and sum(w[0] == "LL" for w in seq) == 20,
              "the sequence file: both chains and the 20 linker residues")
        print(f"quarn reads the PDB, mmCIF and NEF files back as the molecule of {len(seq)} residues "
              "(20 linkers), with the same restraints and shifts, and the NMR-STAR file with the same shifts")

        # PDB and mmCIF with gemmi and Biopython.
        want = [("A", RESIDUES), ("B", RESIDUES)]
        for name in ("d.pdb", "d.cif"):
            path = os.path.join(work, name)
            chains, said = biopython(path)
            check(not said, f"{name}: Biopython warns: {said[:3]}")
            check(all(c == want for c in chains), f"{name}: Biopython reads the chains {chains[:1]}")
            st = gemmi.read_structure(path)
            check(all(sorted((c.name, len(c)) for c in m) == want for m in st),
                  f"{name}: gemmi chains {[(c.name, len(c)) for c in st[0]]}")
            elements = {a.element.name for m in st for c in m for r in c for a in r}
            check("X" not in elements and all(e in ("C", "H", "N", "O", "S") for e in elements),
                  f"{name}: elements {sorted(elements)}")
            st.setup_entities()
            polymers = [e for e in st.entities if e.entity_type == gemmi.EntityType.Polymer]
            if name.endswith(".pdb"):
                check(sorted(len(e.full_sequence) for e in polymers) == [RESIDUES] * len(polymers) and polymers,
                      f"{name}: SEQRES {[len(e.full_sequence) for e in polymers]}")
            else:
                check(len(polymers) == 1 and len(polymers[0].full_sequence) == RESIDUES and
                      sorted(polymers[0].subchains) == ["A", "B"],
                      f"{name}: entities {[(e.name, len(e.full_sequence), list(e.subchains)) for e in polymers]}")
                block = gemmi.cif.read(path).sole_block()
                defined = set(block.find_values("_entity.id"))
                used = set(block.find_values("_atom_site.label_entity_id"))
                check(used <= defined and used, f"{name}: label_entity_id {sorted(used)}, _entity.id {sorted(defined)}")
            print(f"{name}: {len(st)} models, chains A and B of {RESIDUES} residues (gemmi and Biopython, "
                  f"no warning), elements {' '.join(sorted(elements))}, {len(polymers)} polymer "
                  f"entit{'y' if len(polymers) == 1 else 'ies'}")

        # Secondary structure: the records are the overview's elements;
        # mkdssp's reading of model 1, reported.
        h_ovw, s_ovw = ranges(overview)
        check(h_ovw, "no helices in the overview")
        for name in ("d.pdb", "d.cif", "ssf.pdb"):
            h_rec, s_rec = records(gemmi.read_structure(os.path.join(work, name)))
            check(h_rec == h_ovw and sorted(s_rec) == sorted(s_ovw) and len(s_rec) == len(set(s_rec)),
                  f"{name}: records {sorted(h_rec)} {sorted(s_rec)}, overview {sorted(h_ovw)} {sorted(s_ovw)}")
        print(f"HELIX/SHEET records of d.pdb, d.cif and ssf.pdb: the {len(h_ovw)} helices and {len(s_ovw)} "
              "strands of structures secondary")
        helix_res = {(c, n) for c, s, e in h_ovw for n in range(s, e + 1)}
        strand_res = {(c, n) for c, s, e in s_ovw for n in range(s, e + 1)}
        views = {}
        for name in ("d.pdb", "d.cif"):
            ss, said = mkdssp(os.path.join(work, name))
            odd = [l for l in said if l.strip() not in MKDSSP_NOTES]
            check(not odd, f"mkdssp on {name}: {odd[:3]}")
            check(len(ss) == 2 * RESIDUES, f"mkdssp finds {len(ss)} residues in {name}")
            views[name] = ss
        ss = views.get("d.pdb", {})
        check(ss == views.get("d.cif"), "mkdssp: another secondary structure from d.cif than from d.pdb")
        if ss:
            h = {k for k, v in ss.items() if v in "HGI"}
            e = {k for k, v in ss.items() if v == "E"}
            print(f"mkdssp (model 1, an independent view): {len(h)} helix residues, {len(h & helix_res)} of "
                  f"them in HELIX records ({len(helix_res)} residues); {len(e)} strand residues, "
                  f"{len(e & strand_res)} of them in SHEET records ({len(strand_res)} residues)")

        # NEF and NMR-STAR with gemmi.
        block = gemmi.cif.read(os.path.join(work, "d.nef")).sole_block()
        rows = loop(block, "_nef_sequence.chain_code")
        names = [r["_nef_sequence.residue_name"] for r in rows]
        check(len(rows) == 2 * RESIDUES and "LL" not in names, f"d.nef: {len(rows)} sequence rows")
        ends = {(r["_nef_sequence.chain_code"], r["_nef_sequence.sequence_code"]): r.get("_nef_sequence.linking")
                for r in rows}
        check(ends.get(("A", str(RESIDUES))) == "end" and ends.get(("B", "1")) == "start",
              "d.nef: the chain ends are not marked")
        block = gemmi.cif.read(os.path.join(work, "d.bmrb")).sole_block()
        assemblies = loop(block, "_Entity_assembly.ID")
        check(len(assemblies) == 2 and {a["_Entity_assembly.Entity_ID"] for a in assemblies} == {"1"},
              f"d.bmrb: entity assemblies {assemblies}")
        shifts = loop(block, "_Atom_chem_shift.ID")
        by_chain = {}
        for r in shifts:
            by_chain.setdefault(r["_Atom_chem_shift.Auth_asym_ID"], set()).add(
                (r["_Atom_chem_shift.Entity_assembly_ID"], int(r["_Atom_chem_shift.Comp_index_ID"]) -
                 int(r["_Atom_chem_shift.Auth_seq_ID"])))
        check(by_chain == {"A": {("1", 0)}, "B": {("2", 0)}},
              f"d.bmrb: entity assembly and Comp_index_ID - Auth_seq_ID per chain {by_chain}")
        frames = [item.frame for item in block if item.frame is not None]
        for frame in frames:
            tags = [i.pair[0] for i in frame if i.pair is not None]
            check(any(t.endswith(".Sf_framecode") for t in tags) and any(t.endswith(".Entry_ID") for t in tags),
                  f"d.bmrb: frame {frame.name} without Sf_framecode or Entry_ID")
        check(all(r.get("_Atom_chem_shift.Entry_ID") not in (None, ".", "?") for r in shifts),
              "d.bmrb: shift rows without Entry_ID")
        print(f"d.nef: {len(rows)} residues, no linker, chain ends marked; d.bmrb: {len(shifts)} shift rows in "
              f"{len(assemblies)} entity assemblies of one entity, numbered within the chain, {len(frames)} "
              "frames with Sf_framecode and Entry_ID")
    print("FAILED" if failures else "All checks passed.")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
