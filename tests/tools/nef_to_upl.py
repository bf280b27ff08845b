#!/usr/bin/env python3
"""Converts the distance restraints of a NEF file into an upper-limit file.

Usage: nef_to_upl.py NEF LIBRARY OUT.upl

Every row of every _nef_distance_restraint loop with an upper limit becomes
one line "res name atom res name atom limit"; rows of one restraint_id after
the first become continuation lines (an ambiguous restraint). Atom names are
mapped to those of the residue library:

  H%... wildcards   "HB%" -> "QB", "HD1%" -> "QD1" (the library's pseudo atoms)
  x / y stereo tags  "HDx" -> "HD2", "HDy" -> "HD3" (lower / higher number)
  other names        unchanged

A row whose residue or (mapped) atom name is not in the library is dropped,
and with it the whole restraint. The counts are printed on standard output:
"restraints N written M unmapped K".
"""
import sys


def read_library(path):
    """Atom names per residue name of a residue library."""
    names = {}
    current = None
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or line.startswith("#"):
                continue
            if w[0] == "RESIDUE":
                current = names.setdefault(w[1], set())
                continue
            if current is None:
                continue
            # Atom lines: number, name, type, ... with at least 10 fields;
            # dihedral-angle lines have their type code 0 in field 3.
            if len(w) >= 11 and w[0].isdigit() and not w[2].lstrip("-").isdigit():
                current.add(w[1])
    return names


def nef_loops(path, category):
    """Rows (as dicts) of every loop of the category."""
    rows = []
    with open(path) as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip() == "loop_":
            tags = []
            j = i + 1
            while j < len(lines) and lines[j].strip().startswith("_"):
                tags.append(lines[j].strip())
                j += 1
            if tags and tags[0].startswith(category + "."):
                keys = [t.split(".", 1)[1] for t in tags]
                while j < len(lines) and lines[j].strip() != "stop_":
                    w = lines[j].split()
                    if len(w) == len(keys):
                        rows.append(dict(zip(keys, w)))
                    j += 1
            i = j
        i += 1
    return rows


def map_atom(name, residue, library):
    atoms = library.get(residue, set())
    if name in atoms:
        return name
    if name.endswith("%"):
        q = "Q" + name[1:-1]
        if q in atoms:
            return q
    if name[-1:] in ("x", "y"):
        stem = name[:-1]
        numbered = sorted(a for a in atoms if a.startswith(stem) and a[len(stem):].isdigit())
        if len(numbered) >= 2:
            return numbered[0] if name[-1] == "x" else numbered[1]
    return None


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    library = read_library(argv[2])
    rows = nef_loops(argv[1], "_nef_distance_restraint")
    restraints = {}
    order = []
    for r in rows:
        key = r["restraint_id"]
        if key not in restraints:
            restraints[key] = []
            order.append(key)
        restraints[key].append(r)
    written = unmapped = 0
    with open(argv[3], "w") as out:
        for key in order:
            lines = []
            for r in restraints[key]:
                a1 = map_atom(r["atom_name_1"], r["residue_name_1"], library)
                a2 = map_atom(r["atom_name_2"], r["residue_name_2"], library)
                upper = r.get("upper_limit", ".")
                if a1 is None or a2 is None or upper in (".", "?"):
                    lines = None
                    break
                lines.append("%5s %-4s %-5s %5s %-4s %-5s" % (
                    r["sequence_code_1"], r["residue_name_1"], a1,
                    r["sequence_code_2"], r["residue_name_2"], a2))
            if lines is None:
                unmapped += 1
                continue
            out.write(lines[0] + " %7.2f\n" % float(restraints[key][0]["upper_limit"]))
            for l in lines[1:]:
                out.write(l + "\n")
            written += 1
    print("restraints %d written %d unmapped %d" % (len(order), written, unmapped))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
