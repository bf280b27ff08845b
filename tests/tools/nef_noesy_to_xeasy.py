#!/usr/bin/env python3
"""Turns the NOESY peak lists of a NEF file into XEASY peak lists.

Usage: nef_noesy_to_xeasy.py NEF LIBRARY OUTDIR [--assign] [--tolerance H,X]
                             [--pairs FILE]

Every nef_nmr_spectrum frame with three dimensions whose classification
is through-space (or whose experiment type names a NOESY) becomes the file
OUTDIR/<frame name without "nef_nmr_spectrum_">.peaks, columns H1 H2 X:

  - X is the heavy-atom dimension (15N: N15NOESY, 13C: C13NOESY, or
    C13AROMNOESY when the median carbon position is above 100 ppm);
  - H2 is the proton dimension joined to X by the frame's "onebond"
    transfer, H1 the other proton dimension.

Peak ids and volumes are kept (a missing volume is written 0). Rows of one
peak_id after the first add further assignments. Assigned atoms are mapped
to the library's names as nef_to_upl.py does and their residues written
as chain code and sequence code ("HA.A10", the residue numbers that
"read nef" gives); an unmapped atom is left unassigned.

With --assign a peak without assignment gets one when exactly one proton
pair (a, b) is compatible with it: the shift of a lies within the proton
tolerance of H1, that of b within it of H2, the heavy atom bound to b
(its name guessed from b's: HA -> CA, HD21 -> ND2, H -> N) within the
heavy-atom tolerance of X, and a distance restraint of the file joins a
and b (restraint names with "%" match any name of that stem). The
tolerances default to 0.02 and 0.4 ppm.

With --pairs every assignment is also written to FILE, one line per
assignment: list file, peak id, the three positions (H1 H2 X) and, per
dimension, the shift of the assigned atom and its uncertainty from the
NEF shift list ("nan" when the atom has none; the X atom is the heavy
atom bound to the H2 atom).

One line per list on standard output:
  "list FILE type TYPE peaks N assigned M".
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nef_to_upl import map_atom, read_library  # noqa: E402


def frames(path):
    """(frame name, {tag: value}, [(tags, rows)]) of every save frame."""
    with open(path) as f:
        lines = f.read().splitlines()
    out = []
    name, items, loops = None, {}, []
    i = 0
    while i < len(lines):
        s = lines[i].strip()
        if s.startswith("save_") and s != "save_":
            name, items, loops = s[5:], {}, []
        elif s == "save_":
            if name is not None:
                out.append((name, items, loops))
            name = None
        elif s == "loop_":
            tags = []
            j = i + 1
            while j < len(lines) and lines[j].strip().startswith("_"):
                tags.append(lines[j].strip().split(".", 1)[1])
                j += 1
            rows = []
            while j < len(lines) and lines[j].strip() != "stop_":
                w = lines[j].split()
                if len(w) == len(tags):
                    rows.append(dict(zip(tags, w)))
                j += 1
            loops.append((tags, rows))
            i = j
        elif s.startswith("_") and name is not None:
            w = s.split(None, 1)
            items[w[0].split(".", 1)[1]] = w[1].strip("'\"") if len(w) > 1 else ""
        i += 1
    return out


def loop_rows(loops, first_tag):
    for tags, rows in loops:
        if tags and tags[0] == first_tag:
            return rows
    return []


def heavy_candidates(proton, element):
    """Names the heavy atom bound to the proton may have: H, HN -> N;
    HA -> CA; HA2, HB% -> CA, CB; HD21 -> ND2; HDx% -> CDx."""
    if proton in ("H", "HN"):
        return ["N"] if element == "N" else []
    core = proton[1:].rstrip("%")
    names = [element + core]
    if len(core) >= 2:
        names.append(element + core[:-1])
    return names


def matches(pattern, name):
    if pattern.endswith("%"):
        return name.startswith(pattern[:-1])
    return pattern == name


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    assign = "--assign" in argv
    tol_h, tol_x = 0.02, 0.4
    pairs_path = None
    for k, a in enumerate(argv):
        if a == "--tolerance" and k + 1 < len(argv):
            tol_h, tol_x = (float(v) for v in argv[k + 1].split(","))
            args.remove(argv[k + 1])
        if a == "--pairs" and k + 1 < len(argv):
            pairs_path = argv[k + 1]
            args.remove(argv[k + 1])
    pairs_out = open(pairs_path, "w") if pairs_path else None
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    nef, library_path, outdir = args
    library = read_library(library_path)
    all_frames = frames(nef)

    shifts = {}  # (chain, seq, atom) -> (value, residue name)
    uncertainties = {}  # (chain, seq, atom) -> value uncertainty
    restraints = {}  # (chain, seq) pair -> list of (atom1, atom2)
    for name, items, loops in all_frames:
        for r in loop_rows(loops, "chain_code"):
            if "value" in r and "atom_name" in r:
                try:
                    key = (r["chain_code"], r["sequence_code"], r["atom_name"])
                    shifts[key] = (float(r["value"]), r["residue_name"])
                    u = r.get("value_uncertainty", ".")
                    uncertainties[key] = float(u) if u not in (".", "?") else 0.0
                except ValueError:
                    pass
        for r in loop_rows(loops, "index"):
            if "atom_name_1" in r and "restraint_id" in r:
                k1 = (r["chain_code_1"], r["sequence_code_1"])
                k2 = (r["chain_code_2"], r["sequence_code_2"])
                restraints.setdefault((k1, k2), []).append((r["atom_name_1"], r["atom_name_2"]))
                restraints.setdefault((k2, k1), []).append((r["atom_name_2"], r["atom_name_1"]))
    protons = [(k, v[0]) for k, v in shifts.items() if k[2].startswith("H")]

    def restrained(a, b):
        for p, q in restraints.get(((a[0], a[1]), (b[0], b[1])), []):
            if matches(p, a[2]) and matches(q, b[2]):
                return True
        return False

    def heavy_shift(b, element):
        for h in heavy_candidates(b[2], element):
            v = shifts.get((b[0], b[1], h))
            if v is not None:
                return v[0]
        return None

    def atom_word(chain, seq, resname, atom):
        if atom in (".", "?") or seq in (".", "?"):
            return "0"
        mapped = map_atom(atom, resname, library)
        if chain not in (".", "?"):
            seq = chain + seq
        return "%s.%s" % (mapped, seq) if mapped else "0"

    for name, items, loops in all_frames:
        if items.get("sf_category") != "nef_nmr_spectrum" or items.get("num_dimensions") != "3":
            continue
        kind = items.get("experiment_classification", "") + " " + items.get("experiment_type", "")
        if "through-space" not in kind and "NOESY" not in kind.upper():
            continue
        dims = {r["dimension_id"]: r["axis_code"] for r in loop_rows(loops, "dimension_id")}
        heavy = [d for d, c in dims.items() if not c.endswith("H")]
        onebond = [(r["dimension_1"], r["dimension_2"])
                   for r in loop_rows(loops, "dimension_1") if r.get("transfer_type") == "onebond"]
        if len(heavy) != 1 or not onebond:
            continue
        x = heavy[0]
        pair = onebond[0]
        h2 = pair[0] if pair[1] == x else pair[1]
        h1 = [d for d in dims if d not in (x, h2)][0]
        element = "N" if dims[x].endswith("N") else "C"
        peaks = {}
        order = []
        for r in loop_rows(loops, "index"):
            if "peak_id" not in r:
                continue
            pid = r["peak_id"]
            if pid not in peaks:
                peaks[pid] = []
                order.append(pid)
            peaks[pid].append(r)
        xs = [float(peaks[p][0]["position_" + x]) for p in order]
        if element == "N":
            stype, xname = "N15NOESY", "N2"
        elif xs and statistics.median(xs) > 100.0:
            stype, xname = "C13AROMNOESY", "C2"
        else:
            stype, xname = "C13NOESY", "C2"
        short = name[len("nef_nmr_spectrum_"):] if name.startswith("nef_nmr_spectrum_") else name
        path = os.path.join(outdir, short + ".peaks")
        assigned = 0
        with open(path, "w") as out:
            out.write("# Number of dimensions 3\n")
            out.write("#SPECTRUM %s H1 H2 %s\n" % (stype, xname))
            for pid in order:
                rows = peaks[pid]
                pos = [float(rows[0]["position_" + d]) for d in (h1, h2, x)]
                vol = rows[0].get("volume", ".")
                vol = float(vol) if vol not in (".", "?") else 0.0
                words = []
                atoms = []  # NEF atoms (chain, seq, name) of each assignment
                for r in rows:
                    w = [atom_word(r["chain_code_" + d], r["sequence_code_" + d],
                                   r["residue_name_" + d], r["atom_name_" + d]) for d in (h1, h2, x)]
                    if any(v != "0" for v in w):
                        words.append(w)
                        atoms.append([(r["chain_code_" + d], r["sequence_code_" + d],
                                       r["atom_name_" + d]) for d in (h1, h2, x)])
                if not words and assign:
                    c1 = [a for a, v in protons if abs(v - pos[0]) <= tol_h]
                    c2 = []
                    for b, v in protons:
                        if abs(v - pos[1]) > tol_h:
                            continue
                        hv = heavy_shift(b, element)
                        if hv is not None and abs(hv - pos[2]) <= tol_x:
                            c2.append(b)
                    found = [(a, b) for a in c1 for b in c2 if a != b and restrained(a, b)]
                    if len(found) == 1:
                        a, b = found[0]
                        hb = next(h for h in heavy_candidates(b[2], element)
                                  if (b[0], b[1], h) in shifts)
                        w = [atom_word(a[0], a[1], shifts[a][1], a[2]),
                             atom_word(b[0], b[1], shifts[b][1], b[2]),
                             atom_word(b[0], b[1], shifts[b][1], hb)]
                        if all(v != "0" for v in w):
                            words.append(w)
                            atoms.append([a, b, (b[0], b[1], hb)])
                if words:
                    assigned += 1
                first = words[0] if words else ["0", "0", "0"]
                out.write("%6d %8.3f %8.3f %8.3f 1 U %11.3E  0.000E+00 e 0  %s %s %s\n" % (
                    int(pid), pos[0], pos[1], pos[2], vol, *first))
                for w in words[1:]:
                    out.write("%63s %s %s %s\n" % ("", *w))
                for entry in atoms if pairs_out else []:
                    values = []
                    for atom in entry:
                        v = shifts.get(atom)
                        u = uncertainties.get(atom, 0.0)
                        values += ["nan", "nan"] if v is None else ["%.6f" % v[0], "%.6f" % u]
                    pairs_out.write("%s %s %.3f %.3f %.3f %s\n" % (
                        os.path.basename(path), pid, pos[0], pos[1], pos[2], " ".join(values)))
        print("list %s type %s peaks %d assigned %d" % (path, stype, len(order), assigned))
    if pairs_out:
        pairs_out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
