#!/usr/bin/env python3
"""Fuzz check of the file readers, the writers and the command input.

Mutates the files that the repository holds (test fixtures, the real data
of data/, the standard library) and the command input of the end-to-end
cases, runs quarn (a sanitizer build) on a short script per case with a
CPU-time limit, and reports per family the cases run and the findings:
sanitizer reports, bounds aborts, crashes, hangs, fatal stops caused by
the input, and written files that do not read back with the counts they
were written with. Case n of a family with a given seed is always the same
case, in every checkout; the files of each finding are kept (--keep).

Standard library only. See README.md for the commands.
"""

import argparse
import concurrent.futures
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CASES = os.path.join(ROOT, "tests", "e2e", "cases")
SHIFTS_SEQ = os.path.join(CASES, "shifts_prot", "x.seq")
RNA_SEQ = os.path.join(CASES, "na-strands", "rna.seq")
DNA_SEQ = os.path.join(CASES, "na-strands", "dna.seq")

# The seed of the mutations in CI and by default (recorded in the output).
DEFAULT_SEED = 1
# Cases per family in CI: about one CPU minute of the sanitizer build per
# family (measured; see README.md).
CI_CASES = {f: 50 for f in (
    "coordinates", "sequence", "distance", "restraints", "peaks", "shifts", "xplor", "library", "spectra", "picking",
    "tab", "readtable", "assign", "dpot", "fragments", "csa", "rho", "plot", "commands")}
CI_CASES.update({"nef": 25, "outside": 25})
# The CPU limit of a case is --cpu times the family's factor. The command
# input drives whole calculations, and a mutation can make one legitimately
# larger: a tolerance that covers the whole shift range gives the
# assign-network case 31 s of CPU on the sanitizer build (3.6 s unmutated;
# 0.6 s and 0.1 s on the normal build), about 10 times its work.
CPU_FACTOR = {"commands": 4}


# ---- Seed files -------------------------------------------------------------

MAX_SEED_BYTES = 800_000
SKIP_DIRS = ("expected-files", "lib")


_tracked = []


def tracked_files():
    """The files that git tracks where the checkout is a git work tree of
    its own (so that scratch files left in it add no cases), else None."""
    if not _tracked:
        files = None
        try:
            top = subprocess.run(["git", "-C", ROOT, "rev-parse", "--show-toplevel"], capture_output=True,
                                 check=True, text=True).stdout.strip()
            if os.path.realpath(top) == os.path.realpath(ROOT):
                out = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], capture_output=True, check=True).stdout
                files = {os.path.join(ROOT, f) for f in os.fsdecode(out).split("\0") if f}
        except (OSError, subprocess.CalledProcessError):
            pass
        _tracked.append(files)
    return _tracked[0]


def in_repository(path):
    """A file of the repository: tracked, or any file outside a git work tree."""
    files = tracked_files()
    return files is None or not path.startswith(ROOT + os.sep) or path in files


def listdir(d):
    """Names in folder d, sorted, untracked files of the checkout left out."""
    return [f for f in sorted(os.listdir(d)) if in_repository(os.path.join(d, f))]


def walk(top):
    """Files below top in sorted order (reference and library folders and
    untracked files of the checkout left out)."""
    for base, subdirs, files in os.walk(top):
        subdirs[:] = sorted(d for d in subdirs if d not in SKIP_DIRS)
        for f in sorted(files):
            p = os.path.join(base, f)
            if in_repository(p) and os.path.getsize(p) <= MAX_SEED_BYTES:
                yield p


def repository_dirs():
    """Where the seed files of the gate come from: the repository alone."""
    return [CASES, os.path.join(ROOT, "tests", "io"), os.path.join(ROOT, "tests", "fixtures"),
            os.path.join(ROOT, "demo"), os.path.join(ROOT, "data")]


def outside_dirs():
    """Data beside the checkout (QUARN_DATA_DIR, else ../shared/data): only
    the optional family "outside" reads them."""
    env = os.environ.get("QUARN_DATA_DIR")
    found = [env] if env else [os.path.join(ROOT, "..", "shared", "data"),
                               os.path.join(ROOT, "..", "..", "shared", "data")]
    dirs = [os.path.abspath(d) for d in found if d and os.path.isdir(d)]
    data = os.path.realpath(os.path.join(ROOT, "data"))
    return [d for d in dirs[:1] if os.path.realpath(d) != data]


def find_files(exts, dirs):
    return [p for top in dirs if top and os.path.isdir(top) for p in walk(top)
            if os.path.splitext(p)[1].lower() in exts]


def sibling_sequence(path):
    """A sequence for a restraint-like file: a .seq file beside it, or a
    coordinate file of the same folder (real data)."""
    d = os.path.dirname(path)
    seqs = [f for f in listdir(d) if f.endswith(".seq")]
    for pref in ("x.seq", "demo.seq"):
        if pref in seqs:
            return os.path.join(d, pref), "seq"
    if seqs:
        return os.path.join(d, seqs[0]), "seq"
    pdbs = [f for f in listdir(d) if f.endswith(".pdb")]
    if pdbs:
        return os.path.join(d, pdbs[0]), "pdb"
    return SHIFTS_SEQ, "seq"


MODES = ["", " unknown=warning", " unknown=skip"]

READ_KIND = {
    ".nef": "nef", ".pdb": "pdb", ".cif": "cif", ".cor": "cor", ".ang": "ang", ".seq": "seq",
    ".upl": "upl", ".lol": "lol", ".aco": "aco", ".cco": "cco", ".rdc": "rdc", ".pcs": "pcs",
    ".peaks": "peaks", ".xpk": "xpk", ".prot": "prot", ".bmrb": "bmrb", ".str": "bmrb",
    ".nmrview": "nmrview", ".tbl": "xplor", ".xplor": "xplor", ".lib": "lib",
}

# Read-back checks: a file written by the case is read again, and the
# counts of the two messages must agree (groups of the two patterns).
READBACK = {
    # (Several lists go into one XEASY file without their list: peaks of
    # equal numbers then read back as one; the check takes one list.)
    "peaks": ('print "fuzz: $npkl peak lists"\nwrite peaks o.peaks', "read peaks o.peaks",
              r'XEASY peak list "o\.peaks" written, (\d+) peaks?, (\d+) assignments?',
              r'Peak list "o\.peaks" read, (\d+) peaks?, (\d+) assignments?'),
    "prot": ("write prot o.prot", "read prot o.prot",
             r'Chemical shift list "o\.prot" written, (\d+) chemical shifts?',
             r'Chemical shift list "o\.prot" read, (\d+) chemical shifts?'),
    "upl": ("write upl o.upl", "read upl o.upl",
            r'Distance restraint file "o\.upl" written, (\d+) upper limits?, (\d+) assignments?',
            r'Distance restraint file "o\.upl" read, (\d+) upper limits?, (\d+) assignments?'),
    "fra": ("write fra o.fra", "read fra o.fra",
            r'Fragment restraint file "o\.fra" written, (\d+) angle fragments?',
            r'Fragement restraint file "o\.fra" read, (\d+) (?:angle fragment restraints?|fragments restraints)'),
    "dpot": ("write dpot o.dpot", "read dpot o.dpot",
             r'Distance potential file "o\.dpot" written, \d+ value sets? for (\d+) distances?',
             r'Distance potential file "o\.dpot" read, \d+ value pairs? for (\d+) distances?'),
    "csa": ("write csa o.csa", "read csa o.csa",
            r'CSA restraint file "o\.csa" written, (\d+) restraints?',
            r'CSA restraint file "o\.csa" read, (\d+) restraints?'),
}


def readback_lines(keys):
    lines = []
    for k in keys:
        lines += READBACK[k][:2]
    return lines


# File families: file extensions of the seed files, and the commands of one
# case (setup, read of the mutated file F, writes and read-backs).
FILE_FAMILIES = {
    "nef": {"exts": [".nef"], "seq": False,
            "writes": ["write pdb o.pdb", "write upl o.upl", "write aco o.aco", "write nef o.nef",
                       "write peaks o.peaks"], "readback": ["peaks", "prot", "upl"]},
    "coordinates": {"exts": [".pdb", ".cif", ".cor", ".ang"], "seq": "ang",
                    "writes": ["write pdb o.pdb", "write cor o.cor", "write ang o.ang"]},
    "sequence": {"exts": [".seq"], "seq": False, "writes": ["write seq o.seq", "write pdb o.pdb"]},
    "distance": {"exts": [".upl", ".lol"], "seq": True, "writes": [], "readback": ["upl"]},
    "restraints": {"exts": [".aco", ".cco", ".rdc", ".pcs"], "seq": True,
                   "writes": ["write aco o.aco", "write cco o.cco", "write rdc o.rdc", "write pcs o.pcs"]},
    "peaks": {"exts": [".peaks", ".xpk"], "seq": True,
              "writes": ["write nef o.nef", "write xpk o.xpk", "write sparky o.sparky", "write peaks n.peaks names"],
              "readback": ["peaks"]},
    "shifts": {"exts": [".prot", ".bmrb", ".str", ".nmrview"], "seq": True, "writes": ["write nef o.nef"],
               "readback": ["prot"]},
    "xplor": {"exts": [".tbl", ".xplor"], "seq": True, "writes": ["write upl o.upl", "write aco o.aco"]},
    # The residue library: the fixtures and the standard library, then a
    # protein, an RNA and a DNA chain built from it.
    "library": {"exts": [".lib"], "seq": False, "writes": ["write lib o.lib"],
                "after": ["read seq s.seq", "write pdb o.pdb", "read seq r.seq", "write pdb r.pdb",
                          "read seq d.seq", "write pdb d.pdb"]},
}

# Spectra: files by the ending of their names (several files make one
# spectrum; the seed is one of them, its companions are copied along).
SPECTRUM_ENDINGS = {".ucsf": "ucsf", ".3D.param": "xeasy", ".3D.16": "xeasy", ".3D.8": "xeasy",
                    ".spc.par": "azara", ".spc": "azara"}
BRUKER_NAMES = re.compile(r"^(procs|proc[234]s|[1-4]r+)$")
SPECTRUM_WRITES = ["spectrum noise", "write spectrum o.ucsf type=ucsf", "write spectrum o type=bruker",
                   "write spectrum o type=xeasy", 'read spectrum o type=ucsf format="X H N H" append']


def spectrum_kind(path):
    """(type, stem) of a spectrum file, or None."""
    name = os.path.basename(path)
    if BRUKER_NAMES.match(name):
        return "bruker", None
    for end in sorted(SPECTRUM_ENDINGS, key=len, reverse=True):
        if name.endswith(end):
            return SPECTRUM_ENDINGS[end], path[:-len(end)]
    return None


def spectrum_files(folder, stem, kind):
    """The files of one spectrum (stem: path without ending; Bruker: the folder)."""
    if kind == "bruker":
        if not os.path.isdir(folder):
            return []
        return [os.path.join(folder, f) for f in listdir(folder)
                if BRUKER_NAMES.match(f) or re.match(r"^proc[234]?$", f)]
    return [stem + e for e, k in SPECTRUM_ENDINGS.items()
            if k == kind and os.path.isfile(stem + e) and in_repository(stem + e)]


def spectrum_case(src, data, work):
    """Copies the spectrum of src (the mutated file data in its place) into
    work; returns the read command."""
    kind, stem = spectrum_kind(src)
    if kind == "bruker":
        # the data file and its parameter files (safe mode reads no
        # sub-folders: they go into the working folder)
        names = [os.path.basename(f) for f in spectrum_files(os.path.dirname(src), None, "bruker")]
        for f in names:
            shutil.copy(os.path.join(os.path.dirname(src), f), os.path.join(work, f))
        with open(os.path.join(work, os.path.basename(src)), "wb") as f:
            f.write(data)
        datafile = next((f for f in sorted(names) if re.match(r"^[1-4]r+$", f)), "2rr")
        return f'read spectrum {datafile} type=bruker format="X H N H"'
    for p in spectrum_files(os.path.dirname(src), stem, kind):
        shutil.copy(p, os.path.join(work, "f" + p[len(stem):]))
    with open(os.path.join(work, "f" + src[len(stem):]), "wb") as f:
        f.write(data)
    return f'read spectrum f type={kind} format="X H N H"'


# Fatal stops that are no finding: end of standard input without quit, and
# (command input) the stops a user asks for or that safe mode imposes.
FATAL_OK = ["Cannot read line from standard input."]
FATAL_OK_COMMANDS = ["Program aborted.", "Illegal system call in restriced mode.",
                     "Illegal directory change in restriced mode.", "Empty restricted filename.",
                     "Restricted filename too long.", "Restricted filename with", "Illegal restricted filename"]

# Command input: e2e cases whose input runs quickly and touches nothing
# outside its folder.
SLOW_OR_UNSAFE = re.compile(r"\b(system|shell|sh|cd|anneal|calc|parallel|md|minimize|randomize|sleep|"
                            r"structures|grid|swap)\b")


def e2e_cases(parallel_too=False):
    """E2E cases that run alone in one folder: (folder, input lines, macro
    texts); with parallel_too also those that the parallel build leaves out."""
    out = []
    if not os.path.isdir(CASES):
        return out
    for case in sorted(os.listdir(CASES)):
        d = os.path.join(CASES, case)
        inp = os.path.join(d, "input")
        if not os.path.isfile(inp) or not in_repository(inp) or (not parallel_too and os.path.exists(os.path.join(d, "one-process-only"))):
            continue
        if os.path.isdir(os.path.join(d, "lib")) or os.path.exists(os.path.join(d, "env")):
            continue
        macros = {f[:-4]: open(os.path.join(d, f), errors="replace").read()
                  for f in listdir(d) if f.endswith(".qrn")}
        out.append((d, open(inp, errors="replace").read().splitlines(), macros))
    return out


def command_seeds():
    """The inputs and macros of the e2e cases that run quickly and touch
    nothing outside their folder (no slow or unsafe word anywhere)."""
    seeds = []
    for d, lines, macros in e2e_cases():
        if any(SLOW_OR_UNSAFE.search(t) for t in ["\n".join(lines)] + list(macros.values())):
            continue
        seeds.append(os.path.join(d, "input"))
        seeds.extend(os.path.join(d, m + ".qrn") for m in macros)
    return seeds


def quick_line(line, macros):
    """The line is no slow or unsafe command and calls no macro with one."""
    words = line.split()
    return not words or not (SLOW_OR_UNSAFE.fullmatch(words[0]) or SLOW_OR_UNSAFE.search(macros.get(words[0], "")))


# Context families: a file that an e2e case reads, damaged and read by the
# case's own commands up to that read (so that its sequence, peaks and
# assignment problem are in place), then the family's follow-up commands.
# pattern: the read line (group 1: the file, or None for a rule below);
# follow: further lines of the case after the read that are taken along;
# after: lines of the family; readback: read-back checks.
CONTEXT_FAMILIES = {
    "picking": {"pattern": r"^\s*read spectrum\s+(\S+)(.*)$", "follow": r"^\s*(spectrum pick|spectrum noise)",
                "after": ["write peaks n.peaks names"], "readback": ["peaks"]},
    "tab": {"pattern": r"^\s*read tab\s+(\S+)", "follow": r"^\s*(enoe|listtab|listvol|print)\b",
            "after": [], "readback": ["peaks"]},
    "readtable": {"pattern": r"^\s*assigncs readtable file=(\S+)", "follow": r"^\s*assigncs\b",
                  "after": ["assigncs write prot ass outname=o"]},
    "assign": {"pattern": r"^\s*assigncs read assign\b", "follow": r"^\s*assigncs\b",
               "after": ["assigncs write prot ass outname=o"]},
    "dpot": {"pattern": r"^\s*read dpot\s+(\S+)", "follow": r"^\s*distpot\b",
             "after": ["distpot mergex", "write dlst o.dlst"], "readback": ["dpot"]},
    "fragments": {"pattern": r"^\s*read fra\s+(\S+)", "follow": r"^\s*(fragment|print)\b",
                  "after": ['print "${fradiff(1)}"'], "readback": ["fra"]},
    "csa": {"pattern": r"^\s*read csa\s+(\S+)", "follow": r"^\s*csa\b", "after": [], "readback": ["csa"]},
    "rho": {"pattern": r"^\s*read rho\s+(\S+)", "follow": r"^\s*(enoe|plot|print)\b", "after": []},
    "plot": {"pattern": r"^\s*plot file\s+(\S+)", "follow": r"^\s*plot\b", "after": ["plot close"]},
}
# The kind of the read whose pattern names no file.
ASSIGN_INIT = re.compile(r"^\s*assigncs init\b.*\boutname=(\S+)")


def spectrum_read_files(folder, name, options):
    """The files of the spectrum that a read spectrum line reads."""
    m = re.search(r"\btype=(\w+)", options)
    kind = m.group(1) if m else "xeasy"
    stem = name[:-9] if name.endswith(".spectrum") else name
    stem = os.path.join(folder, stem.split(".")[0] if kind != "bruker" else stem)
    if kind == "bruker":
        return spectrum_files(os.path.dirname(os.path.join(folder, name)), None, "bruker")
    return spectrum_files(folder, stem, kind)


def context_seeds(family):
    """(case folder, input lines, index of the read line, file) of every read
    of the family's kind in the usable e2e cases."""
    spec = CONTEXT_FAMILIES[family]
    pattern = re.compile(spec["pattern"])
    seeds = []
    for d, lines, macros in e2e_cases(parallel_too=True):
        outname = "asn"
        for i, line in enumerate(lines):
            m = ASSIGN_INIT.match(line)
            if m:
                outname = m.group(1)
            elif re.match(r"^\s*assigncs init\b", line):
                outname = "asn"
            m = pattern.match(line)
            if not m:
                continue
            if family == "picking":
                files = spectrum_read_files(d, m.group(1), m.group(2))
            elif family == "assign":
                files = [os.path.join(d, outname + ".txt")]
            else:
                name = m.group(1).strip("\"'")
                files = [os.path.join(d, name)]
                if family == "plot" and not os.path.splitext(name)[1]:
                    files = [os.path.join(d, name + ".grf")]
            # The case's lines before the read (slow and unsafe ones left
            # out), the read, and the following lines of the family.
            follow = [x for x in lines[i + 1:] if re.match(spec["follow"], x) and quick_line(x, macros)][:4]
            before = [x for x in lines[:i] if quick_line(x, macros)]
            if not quick_line(line, macros):
                continue
            for f in files:
                if os.path.isfile(f) and os.path.dirname(f) == d:
                    seeds.append((d, before + [line] + follow, len(before), f))
    return seeds


def outside_seeds():
    exts = set(READ_KIND)
    found = []
    for top in outside_dirs():
        for p in walk(top):
            if os.path.splitext(p)[1].lower() in exts or spectrum_kind(p):
                found.append(p)
    return found


FAMILIES = list(FILE_FAMILIES) + ["spectra"] + list(CONTEXT_FAMILIES) + ["commands"]
OPTIONAL = ["outside"]


def seeds_of(family):
    if family == "commands":
        return command_seeds()
    if family == "spectra":
        return [p for top in repository_dirs() if os.path.isdir(top) for p in walk(top) if spectrum_kind(p)]
    if family in CONTEXT_FAMILIES:
        return context_seeds(family)
    if family == "outside":
        return outside_seeds()
    files = find_files(set(FILE_FAMILIES[family]["exts"]), repository_dirs())
    if family == "library":
        files.append(os.path.join(ROOT, "lib", "standard.lib"))
    return files


def seed_name(seed):
    return os.path.relpath(seed[3] if isinstance(seed, tuple) else seed, ROOT)


# ---- Mutations ----------------------------------------------------------------

NUMBER = re.compile(rb"[-+]?\d+(\.\d*)?([eE][-+]?\d+)?")
REPLACEMENTS = [b"0", b"-1", b"1e308", b"-1e308", b"nan", b"inf", b"2147483647", b"2147483648",
                b"-2147483648", b"4294967297", b"99999999999999999999", b"1e-320", b"0.0", b"."]
# Command input: no huge integers (a loop of 2**31 passes only takes long).
REPLACEMENTS_COMMANDS = [b"0", b"-1", b"1e308", b"nan", b"0.0", b"."]
# Binary words: single-precision NaN, infinities, zero, -0, the largest and
# the smallest numbers, and integers at the limits (both byte orders).
WORDS = [b"\x7f\xc0\x00\x00", b"\x7f\x80\x00\x00", b"\xff\x80\x00\x00", b"\x00\x00\x00\x00",
         b"\x80\x00\x00\x00", b"\x7f\x7f\xff\xff", b"\x00\x00\x00\x01", b"\x7f\xff\xff\xff",
         b"\xff\xff\xff\xff", b"\x00\x00\x00\x02"]


def split_lines(data):
    return data.split(b"\n")


def mutate_binary(rng, data):
    """A 4-byte word of the first kilobyte (the headers) replaced by a
    special value, or the file cut inside or just after its headers."""
    if rng.random() < 0.3:
        cuts = [c for c in (180, 180 + 128, 180 + 256, 180 + 384, 180 + 512) if c < len(data)]
        return data[:rng.choice(cuts)] if cuts else data[:rng.randrange(len(data))]
    i = 4 * rng.randrange(max(1, min(len(data), 1024) // 4))
    w = rng.choice(WORDS)
    if rng.random() < 0.5:
        w = w[::-1]
    return data[:i] + w + data[i + 4:]


def mutate_once(rng, data, replacements):
    kind = rng.randrange(15)
    if not data:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 64)))
    if kind == 14:  # binary headers (also tried on text)
        return mutate_binary(rng, data) if b"\0" in data[:4096] else data[:rng.randrange(len(data))]
    if kind == 0:  # bit flip
        i = rng.randrange(len(data))
        return data[:i] + bytes([data[i] ^ (1 << rng.randrange(8))]) + data[i + 1:]
    if kind == 1:  # byte replaced
        i = rng.randrange(len(data))
        return data[:i] + bytes([rng.randrange(256)]) + data[i + 1:]
    if kind == 2:  # truncation
        return data[:rng.randrange(len(data))]
    lines = split_lines(data)
    n = len(lines)
    if kind == 3:  # line deleted
        del lines[rng.randrange(n)]
    elif kind == 4:  # line repeated
        i = rng.randrange(n)
        lines[i:i] = [lines[i]] * rng.choice([1, 1, 2, 50])
    elif kind == 5:  # lines swapped
        i, j = rng.randrange(n), rng.randrange(n)
        lines[i], lines[j] = lines[j], lines[i]
    elif kind in (6, 7, 8):  # a number replaced
        spots = [(i, m) for i in range(n) for m in NUMBER.finditer(lines[i])]
        if spots:
            i, m = rng.choice(spots)
            lines[i] = lines[i][:m.start()] + rng.choice(replacements) + lines[i][m.end():]
    elif kind == 9:  # very long line or token
        i = rng.randrange(n)
        p = rng.randrange(len(lines[i]) + 1)
        filler = rng.choice([b"x", b"9", b" ", b"A1 "]) * rng.choice([300, 1100, 70000])
        lines[i] = lines[i][:p] + filler + lines[i][p:]
    elif kind == 10:  # binary garbage
        i = rng.randrange(n)
        lines[i] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
    elif kind == 11:  # CRLF line ends
        return b"\r\n".join(lines)
    elif kind == 12:  # a field shifted
        i = rng.randrange(n)
        p = rng.randrange(len(lines[i]) + 1)
        if rng.random() < 0.5 or p == len(lines[i]):
            lines[i] = lines[i][:p] + b" " * rng.randrange(1, 4) + lines[i][p:]
        else:
            lines[i] = lines[i][:p] + lines[i][p + rng.randrange(1, 4):]
    else:  # a word deleted or doubled
        i = rng.randrange(n)
        words = lines[i].split(b" ")
        if words:
            j = rng.randrange(len(words))
            if rng.random() < 0.5:
                del words[j]
            else:
                words.insert(j, words[j])
            lines[i] = b" ".join(words)
    return b"\n".join(lines)


def mutate(rng, data, replacements=REPLACEMENTS):
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        data = mutate_once(rng, data, replacements)
    return data


# ---- One case -------------------------------------------------------------------


def copy_folder(folder, work, skip=("expected", "input")):
    for f in listdir(folder):
        p = os.path.join(folder, f)
        if os.path.isfile(p) and f not in skip:
            shutil.copy(p, os.path.join(work, f))


def script(lines):
    return ("\n".join(["safe"] + lines + ["quit"]) + "\n").encode()


def build_case(family, seeds, seed, number, work):
    """Writes the files of case number into work; returns (stdin, seed file,
    read-back checks)."""
    rng = random.Random(f"{seed}:{family}:{number}")
    src = rng.choice(seeds)
    if family in CONTEXT_FAMILIES:
        spec = CONTEXT_FAMILIES[family]
        folder, lines, i, path = src
        copy_folder(folder, work)
        with open(os.path.join(work, os.path.basename(path)), "wb") as f:
            f.write(mutate(rng, open(path, "rb").read()))
        keys = spec.get("readback", [])
        body = lines + spec["after"] + readback_lines(keys)
        return script(body), path, keys
    data = mutate(rng, open(src, "rb").read(), REPLACEMENTS_COMMANDS if family == "commands" else REPLACEMENTS)
    if family == "commands":
        folder = os.path.dirname(src)
        copy_folder(folder, work)
        if os.path.basename(src) == "input":
            return b"safe\n" + data + b"\nquit\n", src, []
        with open(os.path.join(work, os.path.basename(src)), "wb") as f:
            f.write(data)
        return b"safe\n" + open(os.path.join(folder, "input"), "rb").read() + b"\nquit\n", src, []
    if family == "spectra" or (family == "outside" and spectrum_kind(src)):
        shutil.copy(SHIFTS_SEQ, os.path.join(work, "s.seq"))
        return script(["read seq s.seq", spectrum_case(src, data, work)] + SPECTRUM_WRITES), src, []
    ext = os.path.splitext(src)[1].lower()
    kind = READ_KIND[ext]
    fam = FILE_FAMILIES[family] if family in FILE_FAMILIES else next(
        f for f in FILE_FAMILIES.values() if ext in f["exts"])
    name = "f" + ext
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)
    lines = []
    if fam["seq"] is True or fam["seq"] == kind:
        seq, how = sibling_sequence(src)
        shutil.copy(seq, os.path.join(work, "s" + os.path.splitext(seq)[1]))
        lines.append(f"read {how} s{os.path.splitext(seq)[1]}")
        if kind in ("peaks", "xpk"):
            # peak lists may need the shifts of their folder
            for f in listdir(os.path.dirname(src)):
                if f.endswith(".prot"):
                    shutil.copy(os.path.join(os.path.dirname(src), f), os.path.join(work, "p.prot"))
                    lines.append("read prot p.prot unknown=skip")
                    break
    if kind == "lib":
        for s, t in ((SHIFTS_SEQ, "s.seq"), (RNA_SEQ, "r.seq"), (DNA_SEQ, "d.seq")):
            shutil.copy(s, os.path.join(work, t))
    mode = rng.choice(MODES) if kind not in ("lib", "seq", "cif", "cor") else ""
    extra = " rigid" if kind in ("pdb", "cif", "cor") else ""
    lines.append(f"read {kind} {name}{extra}{mode}")
    keys = fam.get("readback", [])
    lines += fam["writes"] + readback_lines(keys) + fam.get("after", [])
    return script(lines), src, keys


SANITIZER = re.compile(r"runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|"
                       r"SUMMARY: UndefinedBehaviorSanitizer|AddressSanitizer: hard rss limit")
BOUNDS = re.compile(r"out of bounds")
FATAL = re.compile(r"\*\*\* FATAL ERROR: (.*)")


def readback_mismatch(keys, out):
    for k in keys:
        _, _, wpat, rpat = READBACK[k]
        w, r = re.search(wpat, out), re.search(rpat, out)
        if k == "peaks" and not re.search(r"fuzz: 1 peak lists", out):
            continue
        if w and r and w.groups() != r.groups():
            return f"{k}: written {'/'.join(w.groups())}, read back {'/'.join(r.groups())}"
    return ""


def classify(family, rc, out, hung, keys):
    if hung:
        return "hang", hung
    if BOUNDS.search(out):
        return "bounds", BOUNDS.search(out).group(0)
    m = SANITIZER.search(out)
    if m:
        line = out[m.start():].splitlines()[0]
        if "DEADLYSIGNAL" in out or "SEGV" in out:
            return "crash", line
        return "sanitizer", line
    if rc < 0 or rc >= 128:
        return "crash", f"exit status {rc}"
    m = FATAL.search(out)
    if m:
        text = m.group(1).strip()
        ok = FATAL_OK + (FATAL_OK_COMMANDS if family == "commands" or family in CONTEXT_FAMILIES else [])
        if not any(text.startswith(o) for o in ok):
            return "fatal", text
        return None, ""
    # Exit status 1 without a fatal stop is the program's own: an error was
    # reported in a run that reads its commands from a pipe.
    if rc not in (0, 1):
        return "crash", f"exit status {rc}"
    what = readback_mismatch(keys, out)
    if what:
        return "readback", what
    return None, ""


def run_quarn(quarn, stdin, work, env, cpu_limit):
    """Runs quarn in work with a CPU-time limit; returns (status, output,
    hang description or "")."""
    with open(os.path.join(work, ".stdin"), "wb") as f:
        f.write(stdin)

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (int(cpu_limit), int(cpu_limit) + 5))

    with open(os.path.join(work, ".stdin"), "rb") as fin, open(os.path.join(work, ".out"), "wb") as fout:
        p = subprocess.Popen([quarn], stdin=fin, stdout=fout, stderr=subprocess.STDOUT, cwd=work, env=env,
                             preexec_fn=limit)
        # A wall-clock guard far beyond the CPU limit only ends a process
        # that waits for ever without computing; the CPU limit judges hangs.
        deadline = time.monotonic() + 20 * cpu_limit + 120
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                pid, status, usage = os.wait4(p.pid, 0)
                break
            time.sleep(0.02)
        p.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    hung = ""
    if os.WIFSIGNALED(status) and os.WTERMSIG(status) in (signal.SIGXCPU, signal.SIGKILL) and cpu >= cpu_limit - 1:
        hung = f"over {cpu_limit:g} s of CPU time"
    elif os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL and cpu < cpu_limit - 1:
        hung = f"no end after {20 * cpu_limit + 120:g} s (CPU time {cpu:.1f} s)"
    out = open(os.path.join(work, ".out"), "rb").read().decode("latin-1")
    return p.returncode, out, hung, cpu


def run_case(quarn, family, seeds, seed, number, cpu_limit, keep, show):
    work = tempfile.mkdtemp(prefix=f"quarn-fuzz-{family}-")
    try:
        stdin, src, keys = build_case(family, seeds, seed, number, work)
        env = dict(os.environ)
        env["QUARNLIB"] = os.path.join(ROOT, "lib")
        env["ASAN_OPTIONS"] = ("detect_leaks=1:abort_on_error=0:halt_on_error=1:hard_rss_limit_mb=2000:"
                               + env.get("ASAN_OPTIONS", ""))
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
        rc, text, hung, cpu = run_quarn(quarn, stdin, work, env, cpu_limit * CPU_FACTOR.get(family, 1))
        kind, what = classify(family, rc, text, hung, keys)
        if show:
            print(f"==== {family} case {number} from {src}\n{stdin.decode('latin-1')}----\n{text}", flush=True)
        if kind and keep:
            dest = os.path.join(keep, f"{family}-{seed}-{number}")
            shutil.rmtree(dest, ignore_errors=True)
            shutil.copytree(work, dest, ignore=shutil.ignore_patterns(".stdin", ".out"))
            with open(os.path.join(dest, "input"), "wb") as f:
                f.write(stdin)
            with open(os.path.join(dest, "output.txt"), "w") as f:
                f.write(text)
            with open(os.path.join(dest, "seed-file"), "w") as f:
                f.write(os.path.relpath(src, ROOT) + "\n")
        return family, number, kind, what, os.path.relpath(src, ROOT), cpu
    finally:
        shutil.rmtree(work, ignore_errors=True)


KINDS = ["sanitizer", "bounds", "crash", "hang", "fatal", "readback"]


class Tally:
    def __init__(self, family, nseeds):
        self.family, self.nseeds = family, nseeds
        self.cases, self.cpu = 0, 0.0
        self.counts = {k: 0 for k in KINDS}
        self.findings = []

    def add(self, number, kind, what, src, cpu):
        self.cases += 1
        self.cpu += cpu
        if kind:
            self.counts[kind] += 1
            self.findings.append((number, kind, what, src))


def run_counted(quarn, families, seeds, seed, counts, first, cpu_limit, keep, show, jobs):
    """Fixed numbers of cases per family, spread over jobs workers."""
    tallies = {f: Tally(f, len(seeds[f])) for f in families}
    tasks = [(f, first + n) for f in families if seeds[f] for n in range(counts[f])]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_case, quarn, f, seeds[f], seed, n, cpu_limit, keep, show) for f, n in tasks]
        for fut in futures:
            family, number, kind, what, src, cpu = fut.result()
            tallies[family].add(number, kind, what, src, cpu)
    return tallies


def run_timed(quarn, families, seeds, seed, seconds, first, cpu_limit, keep, show, jobs):
    """Each family for a time (one worker per family, jobs families at a
    time); for the long run before a release."""
    def one(f):
        t = Tally(f, len(seeds[f]))
        start = time.monotonic()
        n = first
        while seeds[f] and time.monotonic() - start < seconds:
            t.add(*run_case(quarn, f, seeds[f], seed, n, cpu_limit, keep, show)[1:])
            n += 1
        return t

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return {t.family: t for t in pool.map(one, families)}


def report(title, tallies, families, seed):
    print(title)
    print(f"{'family':<12} {'cases':>6} " + " ".join(f"{k:>9}" for k in KINDS) + f" {'cpu s':>8}  seeds")
    total = 0
    for f in families:
        t = tallies[f]
        note = f"{t.nseeds} seed files" if t.nseeds else "no seed files"
        print(f"{f:<12} {t.cases:>6} " + " ".join(f"{t.counts[k]:>9}" for k in KINDS) + f" {t.cpu:>8.1f}  {note}")
        total += sum(t.counts.values())
    for f in families:
        for number, kind, what, src in tallies[f].findings:
            print(f"finding: {f} case {number} (seed {seed}): {kind}: {what} [from {src}]")
    return total


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("quarn", help="the quarn binary (a sanitizer build)")
    ap.add_argument("--families", default=",".join(FAMILIES),
                    help="comma-separated families (default: all but the optional family outside; "
                         "\"all\": all and outside)")
    ap.add_argument("--cases", type=int, default=0, help="cases per family (default: the CI counts)")
    ap.add_argument("--seconds", type=float, default=0,
                    help="run each family for this long instead of a number of cases (long runs)")
    ap.add_argument("--first", type=int, default=0, help="number of the first case")
    ap.add_argument("--seed", type=int, default=DEFAULT_SEED, help=f"seed of the mutations (default {DEFAULT_SEED})")
    ap.add_argument("--cpu", type=float, default=30,
                    help="CPU-time limit of one case in seconds (default 30; commands 4 times it)")
    ap.add_argument("--jobs", type=int, default=min(os.cpu_count() or 1, 8), help="cases (or timed families) at a time")
    ap.add_argument("--keep", default="", help="folder for the files of every finding")
    ap.add_argument("--ci", action="store_true",
                    help="CI mode: the CI counts of every family, then the optional family apart")
    ap.add_argument("--list", action="store_true", help="list the seed files of each family and stop")
    ap.add_argument("--show", action="store_true", help="print the input and output of every case")
    a = ap.parse_args()
    families = FAMILIES + OPTIONAL if a.families == "all" else [f for f in a.families.split(",") if f]
    for f in families:
        if f not in FAMILIES + OPTIONAL:
            ap.error(f"unknown family {f}")
    if a.ci:
        families = FAMILIES
    seeds = {f: seeds_of(f) for f in families + OPTIONAL}
    if a.list:
        for f in families:
            for s in seeds[f]:
                print(f, seed_name(s))
        return 0
    quarn = os.path.abspath(a.quarn)
    if not os.access(quarn, os.X_OK):
        print(f"fuzz: no program {quarn}", file=sys.stderr)
        return 2
    keep = os.path.abspath(a.keep) if a.keep else ""
    if keep:
        os.makedirs(keep, exist_ok=True)
    counts = {f: a.cases or CI_CASES[f] for f in families + OPTIONAL}
    how = f"{a.seconds:g} s per family" if a.seconds else "cases per family: " + ", ".join(
        f"{f} {counts[f]}" for f in families)
    factors = ", ".join(f"{f} {a.cpu * x:g} s" for f, x in sorted(CPU_FACTOR.items()))
    print(f"fuzz: seed {a.seed}, first case {a.first}, CPU limit {a.cpu:g} s per case ({factors}); {how}", flush=True)
    run = (lambda fams: run_timed(quarn, fams, seeds, a.seed, a.seconds, a.first, a.cpu, keep, a.show, a.jobs)) \
        if a.seconds else \
        (lambda fams: run_counted(quarn, fams, seeds, a.seed, counts, a.first, a.cpu, keep, a.show, a.jobs))
    gate = [f for f in families if f not in OPTIONAL]
    total = 0
    if gate:
        total = report("Families of the repository's files:", run(gate), gate, a.seed)
        print(f"fuzz: {total} finding(s)")
    extra = [f for f in families if f in OPTIONAL] or (OPTIONAL if a.ci and seeds["outside"] else [])
    if extra:
        n = report("Optional family (seed files outside the repository; not part of the result):",
                   run(extra), extra, a.seed)
        print(f"fuzz: {n} finding(s) in the optional family")
        if not gate:
            total = n
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
