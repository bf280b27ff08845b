#!/usr/bin/python3
"""Checks "atoms attach" on structures with an independent reader.

First, a structure the program calculates (the sequence of the input with
random dihedral angles, hence the library geometry) is written, gemmi
strips its hydrogens, and after "atoms attach selection=HATOM" every
hydrogen whose position is unique (no "not unique" warning; proline ring
hydrogens left out, as random angles open the ring) must be within 0.05 A
of its place before. Then gemmi strips the hydrogens from model 1 of the input bundle; quarn reads
the stripped model, attaches the hydrogens (atoms attach selection=HATOM)
and writes it. The script checks with gemmi that every hydrogen quarn
reports as calculated is in the written file (none had coordinates
before), and that the amide, alpha and aromatic ring hydrogens lie within
0.2 A of their deposited places; it prints the largest deviation of these
and of all hydrogens.

usage: attach_check.py QUARN LIBDIR INPUT.pdb
Exit status 0 on success, 1 on a failed check or a missing
input.
"""
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

TOL = 0.2
TOL_CALC = 0.05
AROMATIC = {
    "PHE": {"HD1", "HD2", "HE1", "HE2", "HZ"},
    "TYR": {"HD1", "HD2", "HE1", "HE2"},
    "TRP": {"HD1", "HE3", "HZ2", "HZ3", "HH2"},
    "HIS": {"HD2", "HE1"},
}


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def hydrogens(model):
    """{(residue number, atom name): (residue name, position)} of the H atoms."""
    out = {}
    for chain in model:
        for res in chain:
            for atom in res:
                if atom.element.name == "H":
                    out[(res.seqid.num, atom.name)] = (res.name, np.array(atom.pos.tolist()))
    return out


def run_quarn(quarn, lib, work, commands):
    run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                         env=dict(os.environ, QUARNLIB=lib), timeout=600)
    return run.stdout + run.stderr


def calculated_structure(quarn, lib, source):
    """Attach on a structure of the program's own geometry."""
    with tempfile.TemporaryDirectory() as work:
        run_quarn(quarn, lib, work, f"read pdb {source} unknown=skip\nrandomize seed=3\n"
                  "write pdb calc.pdb\nquit\n")
        st = gemmi.read_structure(os.path.join(work, "calc.pdb"))
        before = hydrogens(st[0])
        st.remove_hydrogens()
        st.write_pdb(os.path.join(work, "noh.pdb"))
        out = run_quarn(quarn, lib, work, "read pdb noh.pdb unknown=skip\n"
                        "atoms attach selection=HATOM\nwrite pdb out.pdb\nquit\n")
        after = hydrogens(gemmi.read_structure(os.path.join(work, "out.pdb"))[0])
    unsure = {(int(m.group(3)), m.group(1)) for m in
              re.finditer(r"Position of atom (\S+) of (\S+) (\d+) is not unique", out)}
    # The other protons of a group whose first proton has no unique place
    # follow that one.
    stems = {(num, name[:-1] if name[-1].isdigit() else name) for num, name in unsure}
    worst, n = (0.0, None), 0
    for key, (rname, pos) in before.items():
        if any(key[0] == num and key[1].startswith(stem) for num, stem in stems):
            continue
        # Random angles leave the proline rings open: their ring hydrogens
        # have no single standard place.
        if key in unsure or (rname == "PRO" and key[1] in ("HG2", "HG3", "HD2", "HD3")):
            continue
        if key not in after:
            fail(f"calculated structure: {key} not attached")
        d = float(np.linalg.norm(pos - after[key][1]))
        n += 1
        if d > worst[0]:
            worst = (d, key)
    print(f"calculated structure: {n} hydrogens with a unique position, {len(unsure)} not unique, "
          f"largest deviation {worst[0]:.4f} A at {worst[1]}")
    if n == 0 or worst[0] > TOL_CALC:
        fail("attached hydrogens of the calculated structure moved")


def main():
    quarn, lib, source = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    if not os.path.exists(source):
        print("skipped: no input", source)
        sys.exit(1)
    calculated_structure(quarn, lib, source)
    st = gemmi.read_structure(source)
    while len(st) > 1:
        del st[1]
    deposited = hydrogens(st[0])
    st.remove_hydrogens()
    with tempfile.TemporaryDirectory() as work:
        st.write_pdb(os.path.join(work, "noh.pdb"))
        commands = ("read pdb noh.pdb unknown=skip\natoms attach selection=HATOM\n"
                    "write pdb out.pdb\nquit\n")
        run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                             env=dict(os.environ, QUARNLIB=lib), timeout=600)
        m = re.search(r"Coordinates of (\d+) atoms? calculated; (\d+) undefined", run.stdout)
        if not m:
            fail("no attach message:\n" + run.stdout + run.stderr)
        calculated = int(m.group(1))
        placed = hydrogens(gemmi.read_structure(os.path.join(work, "out.pdb"))[0])
    if len(placed) != calculated:
        fail(f"{calculated} hydrogens reported, {len(placed)} written")
    checked, worst, worst_all = 0, (0.0, None), (0.0, None)
    for key, (rname, pos) in deposited.items():
        if key not in placed:
            continue
        d = float(np.linalg.norm(pos - placed[key][1]))
        if d > worst_all[0]:
            worst_all = (d, key)
        if key[1] in ("H", "HA", "HA2", "HA3") or key[1] in AROMATIC.get(rname, set()):
            checked += 1
            if d > worst[0]:
                worst = (d, key)
    print(f"attached {calculated} of {len(deposited)} hydrogens; amide, alpha and aromatic: "
          f"{checked}, largest deviation {worst[0]:.3f} A at {worst[1]}; all hydrogens: "
          f"largest {worst_all[0]:.3f} A at {worst_all[1]}")
    if checked == 0:
        fail("no hydrogen compared")
    if worst[0] > TOL:
        fail(f"deviation {worst[0]:.3f} A above {TOL} A")


if __name__ == "__main__":
    main()
