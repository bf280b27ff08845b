#!/usr/bin/env python3
"""Scores the final NOE assignments of a run against a deposited distance
list.

Usage: noe_reference.py NEF LIBRARY UPL LIST... [--tolerance H,X] [--least F]

The LISTs are the XEASY peak lists the run read, in the order read (list k
is "#plist k" of the upl file); nef_noesy_to_xeasy.py writes them from the
NEF file. For every cross peak (its two proton positions more than the
proton tolerance apart) the proton pairs (a, b) compatible with it are
listed: the NEF shift of a within the proton tolerance of H1, that of b
within it of H2, and the shift of the heavy atom bound to b within the
heavy-atom tolerance of X (a 15N list takes a nitrogen, the others a
carbon). A pair is deposited when a proton-proton row of the distance
restraints of the NEF file joins the same two residues and bound heavy
atoms; stereo labels do not matter (HB2/HB3 share CB, the two methyls of
Leu and Val, the ring positions of Phe and Tyr and the NH1/NH2 of Arg
count as one).

Reference peaks are the cross peaks with a deposited compatible pair. Of
these the upl file, read by its "#peak N #plist K" tags, gives each the
final assignments: found when one of them is a deposited pair, assigned
only elsewhere when it has assignments but none is, unassigned otherwise.
Printed: the counts, the three fractions and the mean number of
assignments per assigned peak of the upl file. Exit status 1 when the
found fraction is below --least (default 0), 0 otherwise.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nef_noesy_to_xeasy import frames, heavy_candidates, loop_rows  # noqa: E402
from nef_to_upl import read_library  # noqa: E402

# Positions whose numbered heavy atoms are stereo partners.
STEREO = {"LEU": "D", "VAL": "G", "PHE": "DE", "TYR": "DE", "ARG": "H"}


def heavy_key(residue, proton, library):
    """(position letter, branch) of the heavy atom bound to a proton name
    (NEF names with "%", "x", "y" or the library's pseudo atoms "QB",
    "QQD"); the branch is "" where the residue has no numbered heavy atoms
    there or where they are stereo partners. None for a non-proton."""
    name = proton.rstrip("%")
    if name in ("H", "HN"):
        return ("N", "")
    if name[:2] == "QQ":
        core = name[2:]
    elif name[:1] in ("H", "Q") and len(name) > 1:
        core = name[1:]
    else:
        return None
    core = core.rstrip("xy") if not core[-1:].isdigit() else core
    heavy = {a[1:] for a in library.get(residue, ()) if a[:1] in ("C", "N", "O", "S")}
    branch = ""
    for cand in (core, core[:-1]):
        if len(cand) == 2 and cand in heavy:
            branch = cand[1]
            break
    if core[:1] in STEREO.get(residue, ""):
        branch = ""
    return (core[:1], branch)


def nef_data(nef):
    """({(seq, atom): shift}, {seq: residue name}, [(seq1, name1, atom1,
    seq2, name2, atom2)] of the distance-restraint rows)."""
    shifts, residues, rows = {}, {}, []
    for _, _, loops in frames(nef):
        for r in loop_rows(loops, "chain_code"):
            if "value" in r and "atom_name" in r:
                try:
                    shifts[(r["sequence_code"], r["atom_name"])] = float(r["value"])
                    residues[r["sequence_code"]] = r["residue_name"]
                except ValueError:
                    pass
        for r in loop_rows(loops, "index"):
            if "atom_name_1" in r and "restraint_id" in r:
                rows.append((r["sequence_code_1"], r["residue_name_1"], r["atom_name_1"],
                             r["sequence_code_2"], r["residue_name_2"], r["atom_name_2"]))
    return shifts, residues, rows


def pair_key(a, b, library):
    """Frozenset of (residue number, heavy key) of two atoms given as
    (residue number, residue name, atom), or None."""
    ka, kb = heavy_key(a[1], a[2], library), heavy_key(b[1], b[2], library)
    if ka is None or kb is None:
        return None
    return frozenset([(a[0], ka), (b[0], kb)])


def read_peaks(path):
    """(element of the heavy-atom dimension, [(peak number, h1, h2, x)])."""
    element, peaks = "C", []
    with open(path) as f:
        for line in f:
            if line.startswith("#SPECTRUM") and "N15" in line:
                element = "N"
            if line.startswith("#") or not line[:6].strip():
                continue
            w = line.split()
            peaks.append((int(w[0]), float(w[1]), float(w[2]), float(w[3])))
    return element, peaks


def reference_peaks(nef, library, lists, tol_h=0.03, tol_x=0.4, move=0.0):
    """({(list, peak): set of deposited compatible pair keys} of the cross
    peaks with one, count of cross peaks). move is added to every H1
    position (a control: pairs then fit by chance only)."""
    shifts, residues, rows = nef_data(nef)
    deposited = set()
    for s1, r1, a1, s2, r2, a2 in rows:
        if a1[:1] == "H" and a2[:1] == "H":
            key = pair_key((s1, r1, a1), (s2, r2, a2), library)
            if key is not None:
                deposited.add(key)
    protons = [(s, a, v) for (s, a), v in shifts.items() if a[:1] == "H"]
    bound = {}
    for element in ("C", "N"):
        for s, a, _ in protons:
            for h in heavy_candidates(a, element):
                if (s, h) in shifts:
                    bound[(element, s, a)] = shifts[(s, h)]
                    break
    refs, cross = {}, 0
    for k, path in enumerate(lists, 1):
        element, peaks = read_peaks(path)
        for num, h1, h2, x in peaks:
            h1 += move
            if abs(h1 - h2) <= tol_h:
                continue
            cross += 1
            c1 = [(s, a) for s, a, v in protons if abs(v - h1) <= tol_h]
            c2 = [(s, a) for s, a, v in protons if abs(v - h2) <= tol_h
                  and abs(bound.get((element, s, a), 1e9) - x) <= tol_x]
            found = set()
            for sa, aa in c1:
                for sb, ab in c2:
                    if (sa, aa) == (sb, ab):
                        continue
                    key = pair_key((sa, residues[sa], aa), (sb, residues[sb], ab), library)
                    if key in deposited:
                        found.add(key)
            if found:
                refs[(k, num)] = found
    return refs, cross


def upl_peak_assignments(path):
    """{(list, peak): [((res, resname, atom), (res, resname, atom))]} of a
    upl file, the lines grouped by their #peak/#plist tags (continuation
    lines belong to the tag before)."""
    out, key = {}, None
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) < 6 or line.startswith("#"):
                continue
            m = re.search(r"#peak (\d+) #plist (\d+)", line)
            if m:
                key = (int(m.group(2)), int(m.group(1)))
            if key is not None:
                out.setdefault(key, []).append(((w[0], w[1], w[2]), (w[3], w[4], w[5])))
    return out


def residue_number(res):
    """The sequence code of a upl residue ("A10" -> "10")."""
    return res.lstrip("ABCDEFGHIJKLMNOPQRSTUVWXYZ") or res


def score(refs, upl, library):
    """(found, only elsewhere, unassigned, assignments per assigned peak)."""
    got = upl_peak_assignments(upl)
    found = elsewhere = 0
    for key, pairs in refs.items():
        keys = {pair_key((residue_number(a[0]), a[1], a[2]), (residue_number(b[0]), b[1], b[2]), library)
                for a, b in got.get(key, [])}
        if keys & pairs:
            found += 1
        elif key in got:
            elsewhere += 1
    per_peak = sum(len(v) for v in got.values()) / max(len(got), 1)
    return found, elsewhere, len(refs) - found - elsewhere, per_peak


def report(nef, library_path, upl, lists, tol_h=0.03, tol_x=0.4):
    """Prints the figures; returns (found fraction, reference count)."""
    library = read_library(library_path)
    refs, cross = reference_peaks(nef, library, lists, tol_h, tol_x)
    found, elsewhere, unassigned, per_peak = score(refs, upl, library)
    n = max(len(refs), 1)
    print("cross peaks %d, with a deposited compatible pair %d: found %.3f, assigned only elsewhere %.3f, "
          "unassigned %.3f, assignments per assigned peak %.2f"
          % (cross, len(refs), found / n, elsewhere / n, unassigned / n, per_peak))
    return found / n, len(refs)


def main(argv):
    args = [a for a in argv[1:]]
    tol_h, tol_x, least = 0.03, 0.4, 0.0
    for opt in ("--tolerance", "--least"):
        if opt in args:
            k = args.index(opt)
            if k + 1 >= len(args):
                sys.stderr.write(__doc__)
                return 2
            if opt == "--tolerance":
                tol_h, tol_x = (float(v) for v in args[k + 1].split(","))
            else:
                least = float(args[k + 1])
            del args[k:k + 2]
    if len(args) < 4:
        sys.stderr.write(__doc__)
        return 2
    fraction, _ = report(args[0], args[1], args[2], args[3:], tol_h, tol_x)
    return 0 if fraction >= least else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
