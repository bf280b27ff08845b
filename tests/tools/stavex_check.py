#!/usr/bin/python3
"""Checks the stereospecific-assignment report (atoms stavex) with numpy.

quarn reads a 20-model bundle and the upper limits converted from a NEF
file (nef_to_upl.py) and prints "atoms stavex single cutoff=0.2". The
script recomputes the report from the same files: the diastereotopic pairs
(by name: X2/X3 of methylene groups, the Q*1/Q*2 methyl groups of valine
and leucine), for each pair the atoms outside pairs restrained to the two members with
bounds differing by at least the cutoff (or restrained to one member
only), the violation sums and minima as input and reversed, the count of
structures and the mean distance difference, and the verdict. Pseudo atoms
stand at the centre of the protons they represent.

usage: stavex_check.py QUARN LIBDIR BUNDLE.pdb NEF
Exit status 0 on success, 1 on a failed check or a missing
input.
"""
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

CUTOFF = 0.2
THRESHOLD = 0.4
TOOLS = os.path.dirname(os.path.abspath(__file__))


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def positions(structure):
    """Per model {(resnum, name): xyz}, with pseudo atoms Q... at the centre
    of the protons H... they stand for (QQX: every proton HX...)."""
    models = []
    for model in structure:
        pos, names = {}, {}
        for chain in model:
            for res in chain:
                for atom in res:
                    pos[(res.seqid.num, atom.name)] = np.array(atom.pos.tolist())
                    names.setdefault(res.seqid.num, []).append(atom.name)
        models.append((pos, names))
    return models


def coordinate(model, key):
    pos, names = model
    if key in pos:
        return pos[key]
    num, name = key
    if not name.startswith("Q"):
        return None
    prefix = "H" + (name[2:] if name.startswith("QQ") else name[1:])
    members = [pos[(num, n)] for n in names.get(num, []) if n.startswith(prefix) and n != prefix[:1]]
    return np.mean(members, axis=0) if members else None


def pairs_of(resname, atoms):
    """Diastereotopic pairs of a residue by name."""
    out = []
    for a in atoms:
        if a.startswith("H") and a.endswith("2") and a[:-1] + "3" in atoms and a != "H2":
            if not (a[:-1] + "1" in atoms and resname in ("ALA", "MET", "THR", "ILE", "LYS")
                    and len(a) == 3 and a[1] in "BEG" and resname != "ILE"):
                out.append((a, a[:-1] + "3"))
    if resname == "LEU":
        out.append(("QD1", "QD2"))
    if resname == "VAL":
        out.append(("QG1", "QG2"))
    return out


def main():
    quarn, lib, bundle, nef = sys.argv[1:5]
    for f in (bundle, nef):
        if not os.path.exists(f):
            print("skipped: no input", f)
            sys.exit(1)
    bundle = os.path.abspath(bundle)
    with tempfile.TemporaryDirectory() as work:
        upl = os.path.join(work, "x.upl")
        subprocess.run([sys.executable, os.path.join(TOOLS, "nef_to_upl.py"), nef,
                        os.path.join(lib, "standard.lib"), upl], check=True, capture_output=True)
        commands = (f"read pdb {bundle} unknown=skip\nread upl x.upl\n"
                    f"atoms stavex single cutoff={CUTOFF}\nquit\n")
        run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                             env=dict(os.environ, QUARNLIB=lib), timeout=600)
        bounds = {}
        for line in open(upl):
            w = line.split()
            if len(w) < 7 or line.startswith("#"):
                continue
            a, b, d = (int(w[0]), w[2]), (int(w[3]), w[5]), float(w[6])
            key = tuple(sorted((a, b)))
            if d > 0:
                bounds[key] = min(d, bounds.get(key, 1e20))
    lines = run.stdout.splitlines()
    start = next((i for i, l in enumerate(lines) if "as input    reversed" in l), None)
    if start is None:
        fail("no report:\n" + run.stdout + run.stderr)
    report = [l[4:] for l in lines[start + 2:] if l.startswith("    ") and l.strip()]
    report = [l for l in report if not l.startswith("Ready") and "WARNING" not in l]

    structure = gemmi.read_structure(bundle)
    models = positions(structure)
    residues = {res.seqid.num: res for res in structure[0][0]}
    ns = len(models)
    expected = []
    atoms_of = {num: [a.name for a in res] for num, res in residues.items()}
    restrained = {}
    for (a, b) in bounds:
        restrained.setdefault(a, set()).add(b)
        restrained.setdefault(b, set()).add(a)
    # Atoms of a stereo pair are not compared with pairs.
    paired = set()
    for num, res in residues.items():
        for p, q in pairs_of(res.name, atoms_of[num] + ["QD1", "QD2", "QG1", "QG2"]):
            paired |= {(num, p), (num, q)}
    for num in sorted(residues):
        rname = residues[num].name
        for p, q in pairs_of(rname, atoms_of[num] + ["QD1", "QD2", "QG1", "QG2"]):
            i, c = (num, p), (num, q)
            partners = sorted(restrained.get(i, set()) | restrained.get(c, set()))
            shown = []
            for j in partners:
                if j in paired:
                    continue
                h = bounds.get(tuple(sorted((i, j))), 1e20)
                m = bounds.get(tuple(sorted((c, j))), 1e20)
                both = h < 1e20 and m < 1e20
                if not ((both and abs(h - m) >= CUTOFF - 1e-5) or (not both)):
                    continue
                A = np.array([np.linalg.norm(coordinate(md, i) - coordinate(md, j)) for md in models])
                B = np.array([np.linalg.norm(coordinate(md, c) - coordinate(md, j)) for md in models])
                pos = lambda x: np.maximum(x, 0.0)
                inp = pos(A - h) + pos(B - m)
                rev = pos(A - m) + pos(B - h)
                mean = float(np.mean(A - B))
                v = int(np.sum(A > B))
                if ns >= 2 * v:
                    v -= ns
                verdict = "?"
                if abs(mean) >= THRESHOLD and abs(v) >= ns:
                    verdict = "as input" if (mean < 0) == (m > h) else "reversed"
                shown.append((j, h, m, inp.sum(), np.max([pos(A - h), pos(B - m)], axis=0).min(),
                              rev.sum(), np.max([pos(A - m), pos(B - h)], axis=0).min(), v, mean,
                              verdict))
            if shown:
                expected.append(((num, p, q), shown))
    got = []
    for l in report:
        w = l.split()
        if "/" in w[0]:
            p, q = w[0].split("/")
            got.append([(int(w[-1]), p, q), []])
        elif got:
            got[-1][1].append(l)
    pairs_expected = [e[0] for e in expected]
    pairs_got = [tuple(g[0]) for g in got]
    if sorted(pairs_expected) != sorted(pairs_got):
        fail(f"pairs differ:\nexpected {pairs_expected}\ngot      {pairs_got}")
    lines_checked = 0
    for (pair, shown), (_, text) in zip(sorted(expected), sorted(got, key=lambda g: tuple(g[0]))):
        if len(shown) != len(text):
            fail(f"{pair}: {len(shown)} atoms expected, {len(text)} reported")
        by_atom = {(int(t.split()[2]), t.split()[0]): t for t in text}
        for s in shown:
            t = by_atom.get(s[0])
            if t is None:
                fail(f"{pair}: atom {s[0]} not reported")
            nums = [float(x) for x in t[30:64].split()]
            want = [s[3], s[4], s[5], s[6], s[7], s[8]]
            for got_v, want_v in zip(nums[-6:], want):
                if abs(got_v - want_v) > 0.011:
                    fail(f"{pair} {s[0]}: {t} against {want}")
            if t.strip().endswith("?") != (s[9] == "?") or (s[9] != "?" and not t.rstrip().endswith(s[9])):
                fail(f"{pair} {s[0]}: verdict {t} against {s[9]}")
            lines_checked += 1
    print(f"stavex: {len(pairs_got)} pairs, {lines_checked} lines agree")


if __name__ == "__main__":
    main()
