#!/usr/bin/python3
"""Checks the PDB and mmCIF bundles that quarn writes with independent readers.

quarn reads a 20-model NMR bundle, writes it with "write pdb ... all" and
"write cif ... all", and this script checks with gemmi and Biopython that
both files open, that model count, chains, residue numbers and names are
kept, that the first model's coordinates equal the input to the written
precision, and that every later model is the input model superimposed on
the first: its RMSD to the first model equals a Kabsch RMSD computed here
with numpy, to 1e-3 A.

usage: check_coordinates.py QUARN LIBDIR INPUT.pdb
Exit status 0 on success, 1 on a failed check or a missing input, 77
(skipped) when the program cannot write these kinds yet.
"""
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np
from Bio.PDB import MMCIFParser, PDBParser

TOL_RMSD = 1e-3


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def restore_pdb(path):
    """Coordinates of every model of a quarn PDB file with the extra digits
    of the B-factor column applied: {model: {(chain, resseq, name): xyz}}."""
    models, cur = {}, None
    extra = False
    with open(path) as f:
        for line in f:
            if line.startswith("REMARK  99 B-FACTOR COLUMN STORES ADDITIONAL COORDINATE DIGITS."):
                extra = True
            if line.startswith("MODEL"):
                cur = int(line[5:14])
                models[cur] = {}
            if line.startswith("ATOM"):
                xyz = [float(line[30 + 8 * k:38 + 8 * k]) for k in range(3)]
                if extra:
                    b = line[60:66]
                    sign = 0 if b[:2].strip() == "" else int(b[:2])
                    digits = [int(b[2]), int(b[4]), int(b[5])]
                    for k in range(3):
                        d = 0.0001 * digits[k]
                        xyz[k] += -d if sign >> k & 1 else d
                key = (line[21], int(line[22:26]), line[12:16].strip())
                models[cur][key] = np.array(xyz)
    return models


def gemmi_models(st):
    out = {}
    for m, model in enumerate(st, start=1):
        atoms = {}
        for ch in model:
            for res in ch:
                for at in res:
                    atoms[(ch.name, res.seqid.num, at.name)] = (res.name, np.array(at.pos.tolist()))
        out[m] = atoms
    return out


def kabsch_rmsd(p, q):
    pc, qc = p - p.mean(axis=0), q - q.mean(axis=0)
    h = pc.T @ qc
    u, s, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, 1.0, d]) @ u.T
    return float(np.sqrt(((pc @ r.T - qc) ** 2).sum() / len(p)))


def check(kind, written, inp, precision):
    """written: {model: {key: (resname, xyz)}} of the output file."""
    if len(written) != len(inp):
        fail(f"{kind}: {len(written)} models written, {len(inp)} read")
    first = written[1]
    # Residues and chains of the output must be those of the input.
    for key, (resname, xyz) in first.items():
        if key not in inp[1]:
            fail(f"{kind}: atom {key} not in the input")
        in_name, in_xyz = inp[1][key]
        if resname[:3] != in_name[:3]:
            fail(f"{kind}: residue name {resname} for {key}, input {in_name}")
        if np.abs(xyz - in_xyz).max() > precision:
            fail(f"{kind}: model 1 atom {key} at {xyz}, input {in_xyz}")
    keys = sorted(first)
    worst = 0.0
    for m in range(2, len(inp) + 1):
        if sorted(written[m]) != keys:
            fail(f"{kind}: model {m} holds other atoms than model 1")
        out1 = np.array([first[k][1] for k in keys])
        outm = np.array([written[m][k][1] for k in keys])
        in1 = np.array([inp[1][k][1] for k in keys])
        inm = np.array([inp[m][k][1] for k in keys])
        direct = float(np.sqrt(((outm - out1) ** 2).sum() / len(keys)))
        reference = kabsch_rmsd(inm, in1)
        worst = max(worst, abs(direct - reference))
        if abs(direct - reference) > TOL_RMSD:
            fail(f"{kind}: model {m} RMSD {direct:.5f} after superposition, Kabsch {reference:.5f}")
    print(f"{kind}: {len(inp)} models, {len(keys)} atoms per model, "
          f"largest RMSD difference {worst:.2e} A")


def main():
    quarn, lib, source = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    if not os.path.exists(source):
        fail("missing data file " + source)
    with tempfile.TemporaryDirectory() as work:
        commands = f"read pdb {source} unknown=skip\nwrite pdb out.pdb all\nwrite cif out.cif all\nquit\n"
        env = dict(os.environ, QUARNLIB=lib)
        run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                             env=env)
        print(run.stdout[-2000:])
        pdb_out, cif_out = os.path.join(work, "out.pdb"), os.path.join(work, "out.cif")
        if not (os.path.exists(pdb_out) and os.path.exists(cif_out)):
            fail("quarn did not write both files")

        inp = gemmi_models(gemmi.read_structure(source))
        st_pdb = gemmi.read_structure(pdb_out)
        st_cif = gemmi.read_structure(cif_out)
        if len(st_pdb) != len(inp) or len(st_cif) != len(inp):
            fail(f"gemmi reads {len(st_pdb)} and {len(st_cif)} models, input {len(inp)}")

        # PDB: gemmi for names and models, the extra digits restored here.
        pdb_models = gemmi_models(st_pdb)
        restored = restore_pdb(pdb_out)
        for m, atoms in pdb_models.items():
            for key in atoms:
                atoms[key] = (atoms[key][0], restored[m][key])
        check("PDB", pdb_models, inp, 0.00051)
        check("mmCIF", gemmi_models(st_cif), inp, 0.000051)

        # Biopython opens both and sees the same models, chains and residues.
        for kind, parser, path in (("PDB", PDBParser(QUIET=True), pdb_out),
                                   ("mmCIF", MMCIFParser(QUIET=True), cif_out)):
            s = parser.get_structure("out", path)
            models = list(s)
            if len(models) != len(inp):
                fail(f"Biopython reads {len(models)} {kind} models")
            got = sorted((c.id, r.id[1], r.get_resname()) for c in models[0] for r in c)
            want = sorted({(k[0], k[1], v[0]) for k, v in pdb_models[1].items()})
            if got != want:
                fail(f"Biopython: {kind} residues differ from gemmi's")
            n_bio = sum(1 for _ in models[-1].get_atoms())
            if n_bio != len(pdb_models[len(inp)]):
                fail(f"Biopython: {n_bio} atoms in the last {kind} model")
        print("Biopython: both files read, residues and atom counts agree")
    print("all checks passed")


if __name__ == "__main__":
    main()
