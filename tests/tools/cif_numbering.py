#!/usr/bin/python3
"""Checks the residue numbering of the mmCIF files that quarn writes and reads.

quarn writes a molecule of three chains (a peptide numbered 32 to 38 with
the insertion codes 34A and 34B, a DNA and an RNA chain) as mmCIF with
details and as PDB. gemmi must find in the mmCIF file one entity per chain
with its polymer type and full sequence, label_seq_id 1, 2, ... along each
chain and the author numbers (with insertion codes) in auth_seq_id, and
the same chains and author numbers as in the PDB file. A gemmi conversion
of the PDB file to mmCIF must read back into quarn with the same residue
numbers, with the sequence in memory and as a new sequence.

usage: cif_numbering.py QUARN LIBDIR
Exit status 0 on success, 1 on a failed check.
"""
import os
import sys
import tempfile

import gemmi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import run_quarn  # noqa: E402

SEQUENCE = """SER A32
GLN A33
THR A34
ALA A34A
GLY A34B
VAL A35
LYS A36
LL
LL
LL
DA B1
DC B2
DG B3
LL
LL
LL
A C1
U C2
G C3
"""
CHAINS = {
    "A": (gemmi.PolymerType.PeptideL, ["SER", "GLN", "THR", "ALA", "GLY", "VAL", "LYS"],
          ["32", "33", "34", "34A", "34B", "35", "36"]),
    "B": (gemmi.PolymerType.Dna, ["DA", "DC", "DG"], ["1", "2", "3"]),
    "C": (gemmi.PolymerType.Rna, ["A", "U", "G"], ["1", "2", "3"]),
}


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def run(quarn, lib, lines, cwd):
    p = run_quarn(quarn, lib, cwd, lines, macro=False)
    out = p.stdout + p.stderr
    if p.returncode != 0 or "ERROR" in out:
        fail("quarn failed:\n" + out)
    return out


def residues(path):
    """The residues of a sequence file, linker residues (which the readers
    put in between chains of their own kinds) aside."""
    ids = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) >= 2 and w[0] not in ("LL", "LN", "LNA", "LAN"):
                ids.append((w[0], w[1]))
    return ids


def main():
    quarn, lib = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "x.seq"), "w") as f:
            f.write(SEQUENCE)
        run(quarn, lib, ["read seq x.seq", "write seq s0.seq", "write cif x.cif details", "write pdb x.pdb"], tmp)
        st = gemmi.read_structure(os.path.join(tmp, "x.cif"))
        pdb = gemmi.read_structure(os.path.join(tmp, "x.pdb"))
        if len(st.entities) != 3:
            fail("%d entities instead of 3" % len(st.entities))
        for chain in st[0]:
            if chain.name not in CHAINS:
                fail("unexpected chain " + chain.name)
            ptype, names, numbers = CHAINS[chain.name]
            entity = st.get_entity_of(chain.get_polymer())
            if entity is None or entity.polymer_type != ptype or entity.full_sequence != names:
                fail("chain %s: entity %s" % (chain.name, None if entity is None else
                                               (entity.polymer_type, entity.full_sequence)))
            got = [(r.name, str(r.seqid.num) + r.seqid.icode.strip(), r.label_seq) for r in chain]
            want = [(n, s, k + 1) for k, (n, s) in enumerate(zip(names, numbers))]
            if got != want:
                fail("chain %s: residues %s instead of %s" % (chain.name, got, want))
            from_pdb = [(r.name, str(r.seqid.num) + r.seqid.icode.strip()) for r in pdb[0][chain.name]]
            if from_pdb != [(n, s) for n, s, _ in want]:
                fail("chain %s: the PDB file gives %s" % (chain.name, from_pdb))
        # gemmi's mmCIF form of the PDB file (label numbers 1, 2, ...).
        pdb.setup_entities()
        pdb.assign_label_seq_id()
        pdb.make_mmcif_document().write_file(os.path.join(tmp, "g.cif"))
        run(quarn, lib, ["read seq x.seq", "read cif g.cif", "read cif g.cif new", "write seq s1.seq"], tmp)
        if residues(os.path.join(tmp, "s1.seq")) != residues(os.path.join(tmp, "s0.seq")):
            fail("gemmi's mmCIF file read as %s" % residues(os.path.join(tmp, "s1.seq")))
    print("mmCIF numbering: entities, polymer types, label and author numbers agree")


if __name__ == "__main__":
    main()
