#!/usr/bin/python3
"""Checks the library actions mirror, reposition and replace on the
standard library with numpy.

- "library mirror residues=@ALA" once changes the sign of the chirality
  volume at CA of the ALA entry (N, C and CB about CA); twice leaves the
  written library byte-identical.
- "library reposition" of PHE HZ without values leaves the written library
  unchanged.
- "library replace" with model 1 of a deposited bundle: each replaced
  entry's distances between its real atoms equal those of the first
  residue of that type (not the first or last of the chain) in the model,
  to 2e-4 A (the library keeps 4 decimals).

usage: library_check.py QUARN LIBDIR BUNDLE.pdb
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

TOL = 2e-4


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def read_lib(path):
    """{name: (ifirat, lasat, [(atom name, type, xyz)])} of a library file."""
    entries, lines = {}, open(path).read().split("\n")
    k = 0
    while k < len(lines):
        w = lines[k].split()
        if w and w[0] == "RESIDUE":
            name, ndih, nat, first, last = w[1], int(w[2]), int(w[3]), int(w[4]), int(w[5])
            atoms = []
            for line in lines[k + 1 + ndih:k + 1 + ndih + nat]:
                a = line.split()
                atoms.append((a[1], a[2], np.array([float(x) for x in a[5:8]])))
            entries.setdefault(name, (first, last, atoms))
            k += ndih + nat
        k += 1
    return entries


def chirality(entry):
    first, last, atoms = entry
    pos = {}
    for i, (n, _, x) in enumerate(atoms, 1):
        if first <= i <= last:
            pos.setdefault(n, x)
    n, ca, c, cb = pos["N"], pos["CA"], pos["C"], pos["CB"]
    return float(np.dot(n - ca, np.cross(c - ca, cb - ca)))


def main():
    quarn, lib, bundle = sys.argv[1:4]
    if not os.path.exists(bundle):
        print("skipped: no input", bundle)
        sys.exit(1)
    bundle = os.path.abspath(bundle)
    with tempfile.TemporaryDirectory() as work:
        st = gemmi.read_structure(bundle)
        while len(st) > 1:
            del st[1]
        st.write_pdb(os.path.join(work, "model1.pdb"))
        commands = "\n".join([
            "write lib a.lib", "library mirror residues=@ALA", "write lib b.lib",
            "library mirror residues=@ALA", "write lib c.lib",
            "library reposition residue=PHE atom=HZ atom1=CZ atom2=CE1 atom3=CD1",
            "write lib d.lib", "read pdb model1.pdb unknown=skip", "library replace",
            "write lib e.lib", "quit", ""])
        run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                             env=dict(os.environ, QUARNLIB=lib), timeout=600)
        files = {x: os.path.join(work, x + ".lib") for x in "abcde"}
        for x, f in files.items():
            if not os.path.exists(f):
                fail(f"{x}.lib not written:\n" + run.stdout[-3000:])
        data = {x: open(f, "rb").read() for x, f in files.items()}
        if data["a"] != data["c"]:
            fail("mirroring twice changed the library")
        if data["a"] != data["d"]:
            fail("reposition without values changed the library")
        before, mirrored, after = read_lib(files["a"]), read_lib(files["b"]), read_lib(files["e"])
    va, vb = chirality(before["ALA"]), chirality(mirrored["ALA"])
    if not (va * vb < 0 and abs(abs(va) - abs(vb)) < 1e-3):
        fail(f"chirality volume at CA {va} -> {vb}")
    replaced = re.findall(r"Coordinates of library entry (\S+) replaced", run.stdout)
    if not replaced:
        fail("no entry replaced:\n" + run.stdout[-3000:])
    model = st[0]
    residues = [res for chain in model for res in chain]
    worst, checked = 0.0, 0
    for name in dict.fromkeys(replaced):
        first, last, atoms = after[name]
        for r in range(1, len(residues) - 1):
            if residues[r].name != name:
                continue
            source = []
            for i, (an, _, x) in enumerate(atoms, 1):
                res = residues[r - 1] if i < first else residues[r + 1] if i > last else residues[r]
                found = res.find_atom(an, "*")
                source.append(np.array(found.pos.tolist()) if found else None)
            real = [i for i, s in enumerate(source) if s is not None]
            if len(real) < len(atoms) - sum(1 for a in atoms if a[1] == "PSEUD"):
                continue
            for p in range(len(real)):
                for q in range(p + 1, len(real)):
                    i, j = real[p], real[q]
                    d_lib = np.linalg.norm(atoms[i][2] - atoms[j][2])
                    d_res = np.linalg.norm(source[i] - source[j])
                    worst = max(worst, abs(d_lib - d_res))
            checked += 1
            break
    print(f"library: chirality {va:.4f} -> {vb:.4f}; {len(set(replaced))} entries replaced, "
          f"{checked} compared, largest distance difference {worst:.2e} A")
    if checked == 0 or worst > TOL:
        fail("replaced coordinates differ")


if __name__ == "__main__":
    main()
