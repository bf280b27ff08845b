#!/usr/bin/env python3
"""Atom names and spectra of NEF files against NEF's conventions, read with
gemmi (not with quarn's reader).

Usage: nef_names_check.py QUARN LIBDIR CASEDIR
  runs quarn on the input of the end-to-end case CASEDIR (a copy in a
  scratch directory; the noecycles peptide case exports its peak lists,
  shifts and restraints to NEF) and checks every NEF file it leaves.
Or:    nef_names_check.py --files LIBDIR FILE...

The naming rules, as NEF (1.1) gives them:
- "%" stands for the digits that tell the atoms of a group apart (HB%, the
  two protons of a methylene group or the three of a methyl group), "*"
  for any text (H5'*); a wildcard name must name atoms of the residue;
- x and y stand in place of the number that tells the two members of a
  prochiral pair apart (HBx, HBy; HGx%, HGy% and CGx, CGy for the methyl
  groups of valine; HD2x for an amide NH2; H5x, H5y for H5'/H5'') when the
  pair is not assigned stereospecifically; the numbers of such a pair are
  written only where it is (none of the pairs here is: nothing assigns
  them);
- "|" joins alternatives, each a name by these rules;
- every other name is an atom of the residue (IUPAC names, which the
  residue library's atom names are); no Q-names (pseudo atoms of
  structure-calculation programs).
Spectra: every axis code is an isotope (1H, 13C, 15N), every spectrum has an
experiment type, and its dimension loop a row per dimension.
Exit 0 when every file passes (and holds atom names), 1 otherwise."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import gemmi

# Prochiral pairs: residue -> list of (stem, members); a member's name is
# the stem followed by its distinguishing text.
METHYLENE = {
    "HB": ("SER", "CYS", "ASP", "ASN", "PHE", "TYR", "TRP", "HIS", "LEU", "GLU", "GLN", "MET", "LYS",
           "ARG", "PRO"),
    "HG": ("GLU", "GLN", "MET", "LYS", "ARG", "PRO"),
    "HD": ("LYS", "ARG", "PRO"),
    "HE": ("LYS",),
}
NUCLEOTIDES = ("DA", "DC", "DG", "DT", "A", "C", "G", "U")


def prochiral(res):
    """(stem, [member names], kind) of the residue's prochiral pairs; kind
    "h" a pair of atoms, "methyl" a pair of methyl groups (the members then
    are the group numbers)."""
    pairs = []
    for stem, residues in METHYLENE.items():
        if res in residues:
            pairs.append((stem, [stem + "2", stem + "3"], "h"))
    if res == "GLY":
        pairs.append(("HA", ["HA2", "HA3"], "h"))
    if res == "ILE":
        pairs.append(("HG1", ["HG12", "HG13"], "h"))
    if res == "ASN":
        pairs.append(("HD2", ["HD21", "HD22"], "h"))
    if res == "GLN":
        pairs.append(("HE2", ["HE21", "HE22"], "h"))
    if res == "ARG":
        pairs += [("HH1", ["HH11", "HH12"], "h"), ("HH2", ["HH21", "HH22"], "h")]
    if res == "VAL":
        pairs.append(("G", ["1", "2"], "methyl"))
    if res == "LEU":
        pairs.append(("D", ["1", "2"], "methyl"))
    if res in NUCLEOTIDES:
        pairs.append(("H5", ["H5'", "H5''"], "h"))
        if res.startswith("D"):
            pairs.append(("H2", ["H2'", "H2''"], "h"))
        amino = {"DA": "H6", "A": "H6", "DC": "H4", "C": "H4", "DG": "H2", "G": "H2"}.get(res)
        if amino:
            pairs.append((amino, [amino + "1", amino + "2"], "h"))
    return pairs


def library_atoms(libdir):
    """Residue name -> set of atom names (pseudo and dummy atoms left out)
    of the residue library, by the three-letter names that NEF gives."""
    atoms, res = {}, None
    with open(os.path.join(libdir, "standard.lib")) as f:
        for line in f:
            w = line.split()
            if line.startswith("RESIDUE") and len(w) > 1:
                res = re.match(r"[A-Za-z0-9]+", w[1]).group(0)[:3]
                atoms.setdefault(res, set())
            elif res and len(w) >= 3 and w[0].isdigit() and re.fullmatch(r"[A-Z]+(_[A-Z]+)?", w[2]):
                if w[2] not in ("PSEUD", "DUMMY"):
                    atoms[res].add(w[1])
    return atoms


def wildcard(pattern):
    """A NEF wildcard name as a regular expression."""
    out = ""
    for c in pattern:
        out += "[0-9]+" if c == "%" else ".*" if c == "*" else re.escape(c)
    return re.compile(out + "$")


def name_problem(res, name, atoms, assigned):
    """Why a name breaks NEF's rules for the residue (None when it keeps
    them)."""
    if "|" in name:
        for part in name.split("|"):
            why = name_problem(res, part, atoms, assigned)
            if why:
                return why
        return None
    if name.startswith("Q"):
        return "a pseudo-atom name of its own"
    pairs = prochiral(res)
    # x or y in place of a pair's number.
    if "x" in name or "y" in name:
        for stem, members, kind in pairs:
            if kind == "methyl":
                m = re.fullmatch(r"([HC])" + stem + r"([xy])(%|[0-9])?", name)
                if m and (m.group(1) == "H" or m.group(3) is None):
                    return None
            elif name in (stem + "x", stem + "y"):
                return None
        return "x or y where the residue has no such pair"
    # The numbers of a pair not assigned stereospecifically.
    for stem, members, kind in pairs:
        if (res, stem) in assigned:
            continue
        if kind == "methyl":
            for g in members:
                if re.fullmatch(r"H" + stem + g + r"([0-9]|%)", name) or name == "C" + stem + g:
                    return "a number of a pair not assigned stereospecifically"
        elif name in members:
            return "a number of a pair not assigned stereospecifically"
    known = atoms.get(res, set())
    if "%" in name or "*" in name:
        rx = wildcard(name)
        return None if any(rx.match(a) for a in known) else "a wildcard that names no atom"
    return None if name in known else "no atom of the residue"


def check_file(path, atoms, assigned=frozenset()):
    """Problems of one NEF file and the number of atom names checked."""
    doc = gemmi.cif.read(path)
    problems, names = [], 0
    for block in doc:
        for item in block:
            frame = item.frame
            if frame is None:
                continue
            category = frame.find_value("_nef_nmr_spectrum.sf_category")
            if category is not None and gemmi.cif.as_string(category) == "nef_nmr_spectrum":
                experiment = frame.find_value("_nef_nmr_spectrum.experiment_type")
                if experiment is None or gemmi.cif.as_string(experiment) in (".", ""):
                    problems.append(f"{path}: spectrum {frame.name} has no experiment type")
                ndim = int(gemmi.cif.as_string(frame.find_value("_nef_nmr_spectrum.num_dimensions")))
                dims = frame.find("_nef_spectrum_dimension.", ["axis_code"])
                if len(dims) != ndim:
                    problems.append(f"{path}: spectrum {frame.name} has {len(dims)} dimension rows for {ndim}")
                for row in dims:
                    code = gemmi.cif.as_string(row[0])
                    if not re.fullmatch(r"[0-9]+[A-Z][a-z]?", code):
                        problems.append(f"{path}: spectrum {frame.name}: axis code {code} is no isotope")
            for sub in frame:
                if sub.loop is None:
                    continue
                tags = sub.loop.tags
                for i, tag in enumerate(tags):
                    m = re.search(r"\.atom_name(_[0-9]+)?$", tag)
                    if not m:
                        continue
                    rtag = tag.replace("atom_name", "residue_name")
                    if rtag not in tags:
                        continue
                    r = tags.index(rtag)
                    for k in range(sub.loop.length()):
                        res = gemmi.cif.as_string(sub.loop.val(k, r))
                        name = gemmi.cif.as_string(sub.loop.val(k, i))
                        if name in (".", "") or res in (".", "LL", "LN", "TEN"):
                            continue
                        names += 1
                        why = name_problem(res, name, atoms, assigned)
                        if why:
                            problems.append(f"{path}: {tag} {res} {name}: {why}")
    return problems, names


def main(argv):
    if len(argv) >= 3 and argv[1] == "--files":
        atoms = library_atoms(argv[2])
        files = argv[3:]
        work = None
    else:
        quarn, libdir, case = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
        atoms = library_atoms(libdir)
        work = tempfile.mkdtemp()
        for f in os.listdir(case):
            src = os.path.join(case, f)
            if os.path.isfile(src) and f not in ("expected", "status"):
                shutil.copy(src, work)
        env = dict(os.environ, QUARNLIB=libdir)
        with open(os.path.join(case, "input")) as inp:
            subprocess.run([quarn], stdin=inp, cwd=work, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
        files = sorted(os.path.join(work, f) for f in os.listdir(work) if f.endswith(".nef"))
    total, problems = 0, []
    for path in files:
        p, n = check_file(path, atoms)
        problems += p
        total += n
        print(f"{os.path.basename(path)}: {n} atom names, {len(p)} against NEF's rules")
    for p in problems[:40]:
        print("  " + p)
    if work:
        shutil.rmtree(work, ignore_errors=True)
    if not files or total == 0:
        print("no NEF file with atom names to check")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
