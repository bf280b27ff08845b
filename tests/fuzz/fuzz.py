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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import widths  # noqa: E402  (the family of column widths, a module of its own)
import growth  # noqa: E402  (the large family's probes, beside this file)
import mpi_compare  # noqa: E402  (the MPI family's comparison with the one-process build)
# Families in modules of their own (each module: FAMILY, CI_CASES, KINDS,
# seeds(fz), run_case(fz, ...), with fz this module).
import fuzz_filesystem
import fuzz_signals

MODULE_FAMILIES = {m.FAMILY: m for m in (fuzz_signals, fuzz_filesystem)}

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
# The sequence families (their cases cost more: several commands over real
# data, three runs of a probe, or three runs under mpirun); measured in
# README.md.
CI_CASES.update({"stateful": 30, "roundtrip": 40, "macro": 40, "large": len(growth.PROBES), "mpi": 12})
CI_CASES.update({f: m.CI_CASES for f, m in MODULE_FAMILIES.items()})
# The CPU limit of a case is --cpu times the family's factor. The command
# input drives whole calculations, and a mutation can make one legitimately
# larger: a tolerance that covers the whole shift range gives the
# assign-network case 31 s of CPU on the sanitizer build (3.6 s unmutated;
# 0.6 s and 0.1 s on the normal build), about 10 times its work.
CPU_FACTOR = {"commands": 4, "stateful": 4, "large": 4}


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
    # Plain files only: a case may hold a link to a device (/dev/full), which
    # reads without end.
    return [p for top in dirs if top and os.path.isdir(top) for p in walk(top)
            if os.path.splitext(p)[1].lower() in exts and os.path.isfile(p) and not os.path.islink(p)]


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
            r'Chemical shift anisotropy restraint file "o\.csa" written, (\d+) restraints?',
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
        # Cases with their own library, environment or command line: their
        # input alone is not the script they run.
        if (os.path.isdir(os.path.join(d, "lib")) or os.path.exists(os.path.join(d, "env"))
                or os.path.exists(os.path.join(d, "args"))):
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


FAMILIES = list(FILE_FAMILIES) + ["spectra"] + list(CONTEXT_FAMILIES) + ["commands", "stateful", "roundtrip",
                                                                           "macro", "large"]
FAMILIES += list(MODULE_FAMILIES)
OPTIONAL = ["outside"]
# Families for a build of their own (not in the default list): the MPI
# family runs an MPI build under mpirun.
SEPARATE = ["mpi"]


def seeds_of(family):
    if family in MODULE_FAMILIES:
        return MODULE_FAMILIES[family].seeds(sys.modules[__name__])
    if family == "stateful":
        return data_sets()
    if family == "roundtrip":
        return roundtrip_seeds()
    if family == "macro":
        return ["macro"]
    if family == "large":
        return sorted(growth.PROBES)
    if family == MPI_FAMILY:
        return mpi_seeds()
    if family == WIDTHS:
        libraries = find_files({".lib"}, repository_dirs()) + [os.path.join(ROOT, "lib", "standard.lib")]
        return widths.seeds(data_sets(), find_files(set(NATIVE), [CASES]) + libraries)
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
    if isinstance(seed, DataSet):
        return os.path.relpath(seed.folder, ROOT)
    if isinstance(seed, tuple) and len(seed) == 2:
        return seed[0] + " " + (seed_name(seed[1]) if seed[1] else "")
    if isinstance(seed, tuple):
        seed = seed[3]
    return os.path.relpath(seed, ROOT) if os.path.isabs(seed) else seed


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


def copy_folder(folder, work, skip=("expected", "input", "expected-files")):
    """The files of a case folder, with the shared fixtures that its file
    "shared" names (tests/e2e/shared, as run_case.sh copies them)."""
    files = tracked_files()
    for f in sorted(os.listdir(folder)):
        p = os.path.join(folder, f)
        if f in skip:
            continue
        if os.path.isdir(p) and not os.path.islink(p):
            # a folder of the case's own, if the repository holds files in it
            if files is None or not p.startswith(ROOT + os.sep) or any(t.startswith(p + os.sep) for t in files):
                shutil.copytree(p, os.path.join(work, f), symlinks=True)
            continue
        if not in_repository(p):
            continue
        if os.path.islink(p):
            # A link stays a link (a case may write through one to a device).
            os.symlink(os.readlink(p), os.path.join(work, f))
        elif os.path.isfile(p):
            shutil.copy(p, os.path.join(work, f))
    shared = os.path.join(folder, "shared")
    if os.path.isfile(shared):
        for name in open(shared).read().split():
            src = os.path.join(ROOT, "tests", "e2e", "shared", name)
            if os.path.isfile(src):
                shutil.copy(src, os.path.join(work, name))


def writer_fixtures(work):
    """The inputs of the families that drive many writers (signals,
    filesystem): the demo's restraints, a small spectrum, a real NEF file."""
    for f in ("demo.seq", "demo.upl", "demo.aco"):
        shutil.copy(os.path.join(ROOT, "demo", f), work)
    shutil.copy(os.path.join(CASES, "spectrum-pick-contour", "contour48.ucsf"), work)
    shutil.copy(os.path.join(ROOT, "data", "real", "2l9r", "2l9r.nef"), work)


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


def quarn_env():
    env = dict(os.environ)
    env["QUARNLIB"] = os.path.join(ROOT, "lib")
    env["ASAN_OPTIONS"] = ("detect_leaks=1:abort_on_error=0:halt_on_error=1:hard_rss_limit_mb=2000:"
                           + env.get("ASAN_OPTIONS", ""))
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
    return env


def run_large_case(quarn, seeds, seed, number, cpu_limit, keep, show):
    """Case n of the large family: probe n modulo the probes, at sizes that
    grow with each round through them (scale 1 + n // probes), on data of
    the case's own generator."""
    probe = seeds[number % len(seeds)]
    scale = 1 + number // len(seeds)
    kind, what, cpu, text = run_large(quarn, probe, scale, cpu_limit * CPU_FACTOR.get("large", 1), quarn_env(),
                                      os.path.join(keep, f"large-{seed}-{number}") if keep else "",
                                      growth.generator(seed, number))
    if show:
        print(f"==== large case {number}: {what}\n{text}", flush=True)
    return "large", number, kind, what, probe, cpu


def keep_finding(dest, work, stdin, text, src):
    """The files, input and transcript of a finding in folder dest."""
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(work, dest, symlinks=True, ignore=shutil.ignore_patterns(".stdin", ".out"))
    with open(os.path.join(dest, "input"), "wb") as f:
        f.write(stdin)
    with open(os.path.join(dest, "output.txt"), "w") as f:
        f.write(text)
    with open(os.path.join(dest, "seed-file"), "w") as f:
        f.write((os.path.relpath(src, ROOT) if os.path.isabs(src) else src) + "\n")


def run_case(quarn, family, seeds, seed, number, cpu_limit, keep, show):
    if family in MODULE_FAMILIES:
        return MODULE_FAMILIES[family].run_case(sys.modules[__name__], quarn, seeds, seed, number, cpu_limit, keep,
                                                show)
    if family == MPI_FAMILY:
        return run_mpi_case(quarn, seeds, seed, number, cpu_limit, keep, show)
    if family == "large":
        return run_large_case(quarn, seeds, seed, number, cpu_limit, keep, show)
    work = tempfile.mkdtemp(prefix=f"quarn-fuzz-{family}-")
    try:
        keys, extra = [], None
        if family in SEQUENCE_BUILDERS:
            stdin, src, extra = SEQUENCE_BUILDERS[family](seeds, seed, number, work)
        else:
            stdin, src, keys = build_case(family, seeds, seed, number, work)
        rc, text, hung, cpu = run_quarn(quarn, stdin, work, quarn_env(), cpu_limit * CPU_FACTOR.get(family, 1))
        kind, what = classify(family, rc, text, hung, keys)
        if not kind and family in SEQUENCE_JUDGES:
            kind, what = SEQUENCE_JUDGES[family](text, work, extra)
        if show:
            print(f"==== {family} case {number} from {src}\n{stdin.decode('latin-1')}----\n{text}", flush=True)
        if kind and keep:
            keep_finding(os.path.join(keep, f"{family}-{seed}-{number}"), work, stdin, text, src)
        return family, number, kind, what, os.path.relpath(src, ROOT), cpu
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---- Command sequences, round trips, macros, large inputs, MPI --------------
#
# These families need no damaged seed file of their own: they drive the
# program through valid command sequences over the repository's data and
# judge what the program says (counts, values, whole files, growth with
# size, exit status under mpirun), besides the findings of classify().

SEQUENCE_FAMILIES = ["stateful", "roundtrip", "macro", "large"]
MPI_FAMILY = "mpi"

# The counts printed after every command of the stateful family.
STATE_VARS = ["na", "nr", "ndco", "naco", "ncco", "nrdc", "npcs", "npeaks", "npkl", "nassign", "nshifts",
              "nstructall", "nstruct"]
STATE = re.compile(r"^\s*fuzz-state (\d+): (.*)$", re.M)
OP = re.compile(r"^\s*fuzz-op (\d+)$", re.M)
ERROR = re.compile(r"\*\*\* ERROR")
# A count message with a negative count ("-4 assignments falsified.").
NEGATIVE_COUNT = re.compile(r"^\s*-\d+ [a-z]+[a-z ]* [a-z]+\.$", re.M)


class DataSet:
    """A set of repository files and the reads that load them."""

    def __init__(self, name, folder, reads, small=False):
        self.name, self.folder, self.reads, self.small = name, folder, reads, small

    def files(self):
        return [w.split()[2] for w in self.reads]

    def copy_to(self, work):
        for f in self.files():
            shutil.copy(os.path.join(self.folder, f), os.path.join(work, f))


def data_sets():
    """The data sets that the sequence families start from: every NEF file
    of data/real with its reference coordinates, and small sets of the e2e
    cases (a peptide with shifts, angles and NOESY peaks for the
    assignment, a bundle with restraints, RDCs with a structure)."""
    sets = []
    real = os.path.join(ROOT, "data", "real")
    for d in sorted(os.listdir(real)) if os.path.isdir(real) else []:
        folder = os.path.join(real, d)
        nefs = [f for f in listdir(folder) if f.endswith(".nef")]
        if not nefs:
            continue
        reads = [f"read nef {nefs[0]}"]
        pdbs = [f for f in listdir(folder) if f.endswith("-reference.pdb")]
        if pdbs:
            reads.append(f"read pdb {pdbs[0]}")
        sets.append(DataSet(d, folder, reads))
    small = [("assign-peptide", ["read seq peptide.seq", "read prot peptide.prot", "read ang peptide.ang",
                                 "read peaks noesy.peaks"]),
             ("structures-delete", ["read seq peptide.seq", "read pdb bundle4.pdb rigid", "read upl amb.upl",
                                    "read lol amb.lol"]),
             ("rdc-command", ["read seq tensor.seq", "read pdb rigid.pdb rigid", "read rdc pairs.rdc"])]
    for name, reads in small:
        folder = os.path.join(CASES, name)
        ds = DataSet(name, folder, reads, small=True)
        if all(os.path.isfile(os.path.join(folder, f)) and in_repository(os.path.join(folder, f))
               for f in ds.files()):
            sets.append(ds)
    return sets


# Writes followed by a read of the same file: (write, read, written count
# pattern, read count pattern) with {f} for the file name (None: no count
# comparison, the read back is judged by classify and the state oracle).
WRITE_READ = {
    "upl": ("write upl {f}.upl", "read upl {f}.upl",
            r'Distance restraint file "{f}\.upl" written, (\d+) upper limits?, (\d+) assignments?',
            r'Distance restraint file "{f}\.upl" read, (\d+) upper limits?, (\d+) assignments?'),
    "lol": ("write lol {f}.lol", "read lol {f}.lol", None, None),
    "aco": ("write aco {f}.aco", "read aco {f}.aco", None, None),
    "rdc": ("write rdc {f}.rdc", "read rdc {f}.rdc", None, None),
    "prot": ("write prot {f}.prot", "read prot {f}.prot",
             r'Chemical shift list "{f}\.prot" written, (\d+) chemical shifts?',
             r'Chemical shift list "{f}\.prot" read, (\d+) chemical shifts?'),
    "bmrb": ("write bmrb {f}.bmrb", "read bmrb {f}.bmrb", None, None),
    "peaks": ("write peaks {f}.peaks", "read peaks {f}.peaks", None, None),
    "xpk": ("write xpk {f}.xpk", "read xpk {f}.xpk", None, None),
    "nef": ("write nef {f}.nef", "read nef {f}.nef", None, None),
    "pdb": ("write pdb {f}.pdb", "read pdb {f}.pdb rigid", None, None),
    "ang": ("write ang {f}.ang", "read ang {f}.ang", None, None),
}


def state_line(k):
    return f'print "fuzz-state {k}: ' + " ".join("$" + v for v in STATE_VARS) + '"'


def stateful_op(rng, ds, k, work):
    """One command (or a short group) of the stateful family: (lines, kind,
    check) with kind "read" for reads (a failed read must leave the counts
    as they were), "select" for structures select -j (the count of selected
    structures falls by the structure's own selection), "readback" for a
    write and its read (the counts of the two messages agree), else "cmd"."""
    r = rng.randrange(100)
    nr = 20 if ds.small else 60
    a = rng.randrange(1, nr)
    b = a + rng.randrange(0, 8)
    if r < 10:
        return [rng.choice(ds.reads)], "read", None
    if r < 20:
        # a damaged copy of one of the set's files
        read = rng.choice(ds.reads)
        name = read.split()[2]
        data = mutate(rng, open(os.path.join(ds.folder, name), "rb").read())
        bad = "x" + str(k) + "_" + name
        with open(os.path.join(work, bad), "wb") as f:
            f.write(data)
        return [read.replace(" " + name, " " + bad, 1)], "read", None
    if r < 34:
        kind = rng.choice(sorted(WRITE_READ))
        w, rd, wp, rp = WRITE_READ[kind]
        f = f"o{k}"
        check = (wp.format(f=f), rp.format(f=f)) if wp else None
        return [w.format(f=f), rd.format(f=f)], "readback" if check else "read", check
    if r < 40:
        j = rng.choice([1, 2, 3, a])
        return [f'print "fuzz-sel: $nstruct $selected({j})"', f"structures select -{j}"], "select", None
    if r < 44:
        return [rng.choice(["structures select", f"structures select {a}..{b}", f"structures select +{a}",
                            "structures select !1", f"structures select /{a}..{b}"])], "cmd", None
    if r < 47:
        return [rng.choice(["structures clear", "structures mean", f"structures copy from={rng.choice([0, 1, a])} "
                            f"to={rng.choice([1, 2, a, 99, 10000000, 2147483647])}"])], "cmd", None
    if r < 55:
        frac = rng.choice(["0.05", "0.5", "1", "0", "3", "-1", "1e9", "1e308"])
        return [rng.choice(["distances unique", "distances sort", "distances compare", "distances stat",
                            f"distances delete {a}..{b}", f"distances falsify fraction={frac}",
                            "distances set bound=bound*1.1", "distances expand", "distances multiple",
                            f'distances make first="H* {a}..{b}" second="H* {a}..{b + 3}" upl=5.0'])], "cmd", None
    if r < 63:
        return [rng.choice([f'atoms set "H* {a}..{b}" shift=8.0', "shifts randomcoil add",
                            f'atoms set "C* {a}..{b}" shift=none', f'atoms select "* {a}..{b}"',
                            "atoms select *", f'atoms set "H* {a}" protnum=none'])], "cmd", None
    if r < 73:
        m = rng.randrange(1, 60)
        lines = [rng.choice([f'peaks set "** numbers={m}..{m}" number={rng.choice([m + 1, m - 1, 1, -1])}',
                             f'peaks delete "** numbers={m}..{m + 5}"', f'peaks select "** numbers={m}..{m + 9}"',
                             "peaks select **", "peaks sort", "peaks unique", "peaks unassign"])]
        if ds.small and rng.random() < 0.5:
            lines.append("assign")
        return lines, "cmd", None
    if r < 80:
        fn = rng.choice(["tfres", "sres", "tfresnorm"])
        return [rng.choice([f'print "${fn}({a})"', 'print "$tfcalc"'])], "cmd", None
    if r < 84:
        p = f"p{k}.txt"
        return [f'print "a line" > {p}.', rng.choice([f"print file={p} >> {p}", f"print file={p} > {p}",
                                                    f"type {p} >> {p}"])], "cmd", None
    if r < 90:
        return [rng.choice(["write nef n.nef", "write bmrb n.bmrb details", "write prot n.prot",
                            "write upl n.upl", "write peaks n.peaks", "write xpk n.xpk"])], "cmd", None
    return [rng.choice(["distances", "peaks", "angles", "structures list", f"residues select {a}..{b}",
                        "structures overlay", "structures geometry"])], "cmd", None


def build_stateful(seeds, seed, number, work):
    rng = random.Random(f"{seed}:stateful:{number}")
    ds = rng.choice(seeds)
    ds.copy_to(work)
    lines = list(ds.reads) + [state_line(0)]
    kinds, checks = {}, {}
    for k in range(1, rng.randrange(6, 15)):
        op, kind, check = stateful_op(rng, ds, k, work)
        kinds[k], checks[k] = kind, check
        lines += [f'print "fuzz-op {k}"'] + op + [state_line(k)]
    return script(lines), os.path.join(ds.folder, ds.files()[0]), (kinds, checks)


def judge_stateful(out, extra):
    """The counts after a failed read equal those before it; structures
    select -j lowers the count of selected structures by j's selection;
    written and read counts agree; counts are never negative."""
    kinds, checks = extra
    states = {int(m.group(1)): m.group(2).split() for m in STATE.finditer(out)}
    ops = {int(m.group(1)): m.end() for m in OP.finditer(out)}
    m = NEGATIVE_COUNT.search(out)
    if m:
        return "count", m.group(0)
    for k, kind in sorted(kinds.items()):
        if k not in ops or k not in states or k - 1 not in states:
            break
        end = out.find(f"fuzz-state {k}:", ops[k])
        seg = out[ops[k]:end]
        before, after = states[k - 1], states[k]
        if kind in ("read", "readback") and ERROR.search(seg) and before != after:
            changed = [f"{v} {x}->{y}" for v, x, y in zip(STATE_VARS, before, after) if x != y]
            return "state", f"op {k}: failed read changed " + ", ".join(changed)
        if kind == "readback" and checks[k]:
            w, r = re.search(checks[k][0], seg), re.search(checks[k][1], seg)
            if w and r and w.groups() != r.groups():
                return "readback", f"op {k}: written {'/'.join(w.groups())}, read back {'/'.join(r.groups())}"
        if kind == "select":
            s = re.search(r"^\s*fuzz-sel: (-?\d+) (-?\d+)$", seg, re.M)
            if s and not ERROR.search(seg):
                want = int(s.group(1)) - int(s.group(2))
                got = int(after[STATE_VARS.index("nstruct")])
                if got != want:
                    return "state", f"op {k}: structures select -j left {got} selected, not {want}"
    return None, ""


# ---- Round trips: write, read back, write again, compare whole files ----

# Formats of the round trip: write command, read command (file {f}), and
# whether the data must hold one peak list (several lists go into one
# XEASY file without their list, by design).
ROUND_TRIP = {
    "nef": ("write nef {f}.nef", "read nef {f}.nef", False),
    "upl": ("write upl {f}.upl", "read upl {f}.upl", False),
    "lol": ("write lol {f}.lol", "read lol {f}.lol", False),
    "aco": ("write aco {f}.aco", "read aco {f}.aco", False),
    "rdc": ("write rdc {f}.rdc", "read rdc {f}.rdc", False),
    "prot": ("write prot {f}.prot", "read prot {f}.prot", False),
    "bmrb": ("write bmrb {f}.bmrb", "read bmrb {f}.bmrb", False),
    "bmrb-details": ("write bmrb {f}.bmrb details", "read bmrb {f}.bmrb", False),
    "peaks": ("write peaks {f}.peaks", "read peaks {f}.peaks", True),
    "xpk": ("write xpk {f}.xpk", "read xpk {f}.xpk", True),
    # Coordinates are read rigid (a flexible read rebuilds them from their
    # angles); PDB with a constant B column (the extra digits of the
    # default B column have two spellings at a rounding tie).
    "pdb": ("write pdb {f}.pdb bfactor=0", "read pdb {f}.pdb rigid", False),
    "cor": ("write cor {f}.cor", "read cor {f}.cor rigid", False),
    "ang": ("write ang {f}.ang", "read ang {f}.ang", False),
    "seq": ("write seq {f}.seq", "read seq {f}.seq", False),
}
# Native files of a format, read in the round trip as they are (the
# sequence of their folder read first).
NATIVE = {".upl": "upl", ".lol": "lol", ".aco": "aco", ".rdc": "rdc", ".prot": "prot", ".peaks": "peaks",
          ".xpk": "xpk", ".ang": "ang"}
# Formats that hold the same data as another one: the round trip also goes
# through the other format.
VIA = {"peaks": ["xpk"], "xpk": ["peaks"], "prot": ["bmrb", "bmrb-details", "nef"]}
STAMP = re.compile(rb"\d{4}-\d\d-\d\d[T ]\d\d:\d\d(:\d\d)?(\.\d+)?|\b\d\d:\d\d:\d\d\b|"
                   rb"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) \w{3} +\d+ [\d:]+ \d{4}\b|(?<=uuid) +\S+|"
                   # the own format's header names the kind of structure, rigid after a rigid read
                   rb"^(Rigid s|S)tructure from QUARN.*$", re.M)


def roundtrip_seeds():
    """(kind, data set or file) of the round trip: the data sets, and the
    native files of the e2e cases in the formats of NATIVE."""
    seeds = [("set", ds) for ds in data_sets()]
    for p in find_files(set(NATIVE), [CASES]):
        seeds.append(("file", p))
    return seeds


def build_roundtrip(seeds, seed, number, work):
    rng = random.Random(f"{seed}:roundtrip:{number}")
    # half the cases from the data sets (in any format), half from native files
    want = "set" if rng.random() < 0.5 else "file"
    group = [x for x in seeds if x[0] == want] or seeds
    kind, src = rng.choice(group)
    if kind == "set":
        src.copy_to(work)
        lines = list(src.reads)
        fmt = rng.choice(sorted(ROUND_TRIP))
        origin, names = os.path.join(src.folder, src.files()[0]), src.files()
    else:
        ext = os.path.splitext(src)[1].lower()
        fmt = NATIVE[ext]
        seq, how = sibling_sequence(src)
        shutil.copy(seq, os.path.join(work, "s" + os.path.splitext(seq)[1]))
        name = os.path.basename(src)
        shutil.copy(src, os.path.join(work, name))
        lines = [f"read {how} s{os.path.splitext(seq)[1]}", f"read {fmt} {name}"]
        origin, names = src, [name]
    w, r, one_list = ROUND_TRIP[fmt]
    # Edits before the first write, now and then, so that the round trip
    # also sees changed values.
    if rng.random() < 0.3:
        # (a shift of 999 and more is the mark of an atom without shift;
        # amide protons only, since a methyl's protons set apart from its
        # pseudo-atom hold two shifts for one group, which a BMRB list
        # cannot: it names the protons)
        lines.append(rng.choice(["shifts randomcoil add", 'atoms set "H 2..5" shift=8.01',
                                 "distances set bound=bound*1.1", "peaks set volume=volume*2"]))
    if one_list:
        lines.append("if ($npkl .ne. 1) quit")
    via = rng.choice(VIA[fmt]) if fmt in VIA and rng.random() < 0.4 else None
    if via:
        # Through another format: written and read back there, then written
        # in the first format again, so that a field the other format loses
        # (a spectrum type) shows.
        vw, vr, _ = ROUND_TRIP[via]
        fmt = f"{fmt} via {via}"
        lines += [w.format(f="rt1"), vw.format(f="mid"), vr.format(f="mid"), w.format(f="rt2")]
    else:
        lines += [w.format(f="rt1"), r.format(f="rt1"), w.format(f="rt2")]
    stems = sorted({os.path.splitext(n)[0] for n in names} | set(names), key=len, reverse=True)
    return script(lines), origin, (fmt, stems)


def normalized(data, stems):
    data = STAMP.sub(b"@TIME", data)
    for s in ["rt1", "rt2", "mid"] + stems:
        if len(s) >= 2:
            data = re.sub(rb"(?<![A-Za-z0-9])" + re.escape(s.encode()) + rb"(?![A-Za-z0-9])", b"@FILE", data)
    return data


def peaks_not_held(data):
    """An XEASY list with what an NMRView list has no field for masked: the
    colour, the integration method and the tags of each peak; and, in a
    list without peaks, the type, dimension names and tolerances, which an
    NMRView list carries in the comment of its first peak."""
    data = re.sub(rb"^( *\d+ .*? )-?\d+( U +\S+ +\S+ )\S( .*?)(?: +#.*)?$", rb"\1@\2@\3", data, flags=re.M)
    if not re.search(rb"^ *\d", data, re.M):
        data = re.sub(rb"^#(INAME|SPECTRUM|TOLERANCE)\b.*\n", b"", data, flags=re.M)
    return data


def xpk_not_held(data):
    """An NMRView list with what an XEASY list has no field for masked: the
    data set name, sweep widths and frequencies of the header, and the
    line widths, bounds, intensities and status of the peaks."""
    lines = data.split(b"\n")
    if len(lines) < 6:
        return data
    lines[2:5] = [b"@"] * 3
    masked = {j for j, name in enumerate(lines[5].split()) if name.endswith((b".W", b".B")) or name in (b"int", b"stat")}
    for i in range(6, len(lines)):
        fields = re.findall(rb"\{[^}]*\}|\S+", lines[i])
        # the first field of a peak line is its number, before the columns
        lines[i] = b" ".join(fields[:1] + [b"@" if j in masked else f for j, f in enumerate(fields[1:])])
    return b"\n".join(lines)


def shifts_not_held(data):
    """An XEASY shift list without the atoms without shift (999.000 or
    more), which NEF and BMRB lists have no entry for."""
    return re.sub(rb"^ *\d+ +9{3,}\.\d+ .*\n", b"", data, flags=re.M)


def shifts_not_held_bmrb(data):
    """As shifts_not_held, and without the shifts of pseudo atoms whose
    protons have shifts of their own in the same residue: a BMRB list names
    protons only, so the protons' shifts stand for the group (QA 3.92
    beside HA2 3.90 and HA3 3.95). A NEF list keeps them (HA%)."""
    lines = shifts_not_held(data).split(b"\n")
    rows = [re.match(rb"^ *\d+ +\S+ +\S+ +(\S+) +(\S+) *$", line) for line in lines]
    names = {}
    for m in filter(None, rows):
        names.setdefault(m.group(2), set()).add(m.group(1))

    def shadowed(m):
        name, stem = m.group(1), b"H" + m.group(1).lstrip(b"Q")
        return name.startswith(b"Q") and any(a.startswith(stem) for a in names[m.group(2)] - {name})

    return b"\n".join(line for line, m in zip(lines, rows) if not (m and shadowed(m)))


# What the format a round trip went through (VIA) does not hold, masked in
# both files of the round trip, by (first format, VIA): XEASY shift lists
# through NEF and BMRB (above), the colour, the integration method and the
# assignment tags ("#QU 0.500", ...) of XEASY peaks, which an NMRView list
# has no field for (nor, without peaks, for the list's type), and the
# fields of an NMRView list that an XEASY list has none for.
NOT_HELD = {
    ("prot", "nef"): shifts_not_held,
    ("prot", "bmrb"): shifts_not_held_bmrb,
    ("prot", "bmrb-details"): shifts_not_held_bmrb,
    ("peaks", "xpk"): peaks_not_held,
    ("xpk", "peaks"): xpk_not_held,
}


def judge_roundtrip(work, extra):
    """The file written after reading back the first write equals it, line
    for line (times and the names of the files read masked, and what the
    format a round trip went through does not hold)."""
    fmt, stems = extra
    ext = {"bmrb-details": "bmrb"}.get(fmt.split()[0], fmt.split()[0])
    a, b = os.path.join(work, "rt1." + ext), os.path.join(work, "rt2." + ext)
    if not (os.path.isfile(a) and os.path.isfile(b)):
        return None, ""
    x, y = normalized(open(a, "rb").read(), stems), normalized(open(b, "rb").read(), stems)
    first, _, via = fmt.partition(" via ")
    if (first, via) in NOT_HELD:
        x, y = NOT_HELD[first, via](x), NOT_HELD[first, via](y)
    x, y = x.split(b"\n"), y.split(b"\n")
    if x == y:
        return None, ""
    i = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
    first = x[i].decode("latin-1").strip()[:70] if i < len(x) else "(end)"
    second = y[i].decode("latin-1").strip()[:70] if i < len(y) else "(end)"
    return "roundtrip", f"{fmt}: {len(x)} lines written, {len(y)} after the read back; line {i + 1}: " \
                        f"{first!r} became {second!r}"


# ---- Macro language: expressions and control flow with known values -----

INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


def int_expression(rng, depth):
    """(text, value or None for an overflow or an error) of a random integer
    expression, fully parenthesized, with values near the 32-bit limits."""
    if depth == 0 or rng.random() < 0.3:
        v = rng.choice([0, 1, 2, 3, 7, 10, 255, 65536, 46341, 2 ** 30, INT_MAX, 2147483646, 1000000,
                        rng.randrange(0, 100000)])
        return str(v), v
    op = rng.choice(["+", "-", "*", "/", "**", "neg", "abs", "mod", "max"])
    if op == "neg":
        t, v = int_expression(rng, depth - 1)
        return f"(-{t})" if not t.startswith("-") else f"(-({t}))", None if v is None else -v
    if op == "abs":
        t, v = int_expression(rng, depth - 1)
        return f"abs({t})", None if v is None else abs(v)
    lt, lv = int_expression(rng, depth - 1)
    if op == "**":
        e = rng.choice([0, 1, 2, 3, 5, 16, 30, 31, 32, 33])
        rt, rv = str(e), e
    else:
        rt, rv = int_expression(rng, depth - 1)
    if lv is None or rv is None:
        return f"({lt}{op}{rt})", None
    if op in ("+", "-", "*"):
        v = lv + rv if op == "+" else lv - rv if op == "-" else lv * rv
        text = f"({lt}{op}{rt})"
    elif op == "/":
        v = None if rv == 0 else abs(lv) // abs(rv) * (1 if (lv < 0) == (rv < 0) else -1)
        text = f"({lt}/{rt})"
    elif op == "mod":
        v = None if rv == 0 else abs(lv) % abs(rv) * (1 if lv >= 0 else -1)
        text = f"mod({lt},{rt})"
    elif op == "max":
        v, text = max(lv, rv), f"max({lt},{rt})"
    else:
        v = lv ** rv if lv not in (0,) or rv >= 0 else None
        text = f"({lt}**{rt})"
    if v is not None and not INT_MIN <= v <= INT_MAX:
        v = None
    return text, v


def loop_probe(rng, k):
    """A do loop with its sum, known from Python: (lines, expected text)."""
    a, b = rng.randrange(-20, 20), rng.randrange(-20, 40)
    step = rng.choice([1, 2, 3, -1, -2])
    trips = max(0, (b - a + step) // step)
    total = sum(a + i * step for i in range(trips))
    return [f"s{k} = 0", f"do i{k} {a} {b} {step}", f"  s{k} = $s{k}+($i{k})", "end do",
            f'print "fuzz-value {k}: $s{k}"'], str(total)


def string_probe(rng, k):
    words = ["alpha", "be", "c", "delta42", "x_y"]
    u, v = rng.choice(words), rng.choice(words)
    i = rng.randrange(1, len(u) + 1)
    j = rng.randrange(i, len(u) + 1)
    return [f"t{k} = '{u}'//'{v}'", f'print "fuzz-value {k}: $len(t{k}) $index(t{k},\'{v}\')"',
            f"w{k} = '{u}'", f'print "fuzz-value {k}b: $w{k}({i}:{j})"'], \
        (f"{len(u + v)} {(u + v).find(v) + 1}", u[i - 1:j])


def build_macro(seeds, seed, number, work):
    """A program of integer expressions (values or an overflow error
    expected), do loops with sums, string functions, and calls of a macro
    with parameters and early returns; values judged against Python."""
    rng = random.Random(f"{seed}:macro:{number}")
    calls, expect = [], {}
    for k in range(rng.randrange(4, 12)):
        # each probe is a macro of its own (loops need one; an error leaves
        # only that macro)
        lines = []
        what = rng.randrange(10)
        if what < 5:
            text, v = int_expression(rng, rng.randrange(1, 4))
            lines += [f'print "fuzz-op {k}"', f"x{k} = {text}", f'print "fuzz-value {k}: $x{k}"']
            expect[str(k)] = ("int", v, text)
        elif what < 7:
            body, v = loop_probe(rng, k)
            lines += body
            expect[str(k)] = ("text", v, "loop")
        elif what < 9:
            body, (v, sub) = string_probe(rng, k)
            lines += body
            expect[str(k)] = ("text", v, "string")
            expect[f"{k}b"] = ("text", sub, "substring")
        else:
            n = rng.randrange(0, 6)
            lines += [f"r{k} = 0", f"count{k} {n}", f'print "fuzz-value {k}: $r{k}"']
            with open(os.path.join(work, f"count{k}.qrn"), "w") as f:
                f.write(f"if ($p1 .le. 0) return\ndo j 1 $p1\n  r{k} = $r{k} + $j\n  if ($j .eq. 3) return\n"
                        f"end do\n")
            expect[str(k)] = ("text", str(sum(range(1, min(n, 3) + 1))), "macro")
        with open(os.path.join(work, f"probe{k}.qrn"), "w") as f:
            f.write("\n".join(lines) + "\n")
        calls.append(f"probe{k}")
    return script(calls), "macro", expect


def judge_macro(out, expect):
    values = {m.group(1): m.group(2) for m in re.finditer(r"^\s*fuzz-value (\w+): (.*)$", out, re.M)}
    for k, (kind, v, text) in expect.items():
        got = values.get(k)
        if kind == "int":
            at = out.find(f"fuzz-op {k}\n")
            if at < 0:
                continue
            seg = out[at:]
            nxt = seg.find("fuzz-op ", 1)
            seg = seg[:nxt] if nxt > 0 else seg
            if v is None:
                if not ERROR.search(seg):
                    return "value", f"{text} gave {got!r}, not an error (outside the 32-bit range or undefined)"
            elif got is None or got.strip() != str(v):
                return "value", f"{text} gave {got!r}, not {v}"
        elif got is not None and got.strip() != v:
            return "value", f"{text}: {got!r}, not {v!r}"
    return None, ""


# ---- Large inputs: time growth with size ---------------------------------

# The probes, their data and the finding rule are in growth.py.


def run_large(quarn, probe, scale, cpu_limit, env, keep_dir, rng):
    """Runs the probe at sizes n, 2n, 4n (n = base * scale); returns (kind,
    what, cpu, text). A growth is measured twice more before it counts,
    the least time of each size taken (a loaded machine only adds time).
    One that stays is then measured at the sizes doubled (2n, 4n, 8n) and
    counts only if it shows there too: work that grows faster than its
    order grows so at every size, a spell of load on one size does not
    follow the sizes up."""
    kind, what, cpu_all, text = least_growth(quarn, probe, growth.sizes(probe, scale), cpu_limit, env,
                                             keep_dir, rng)
    if kind != "growth":
        return kind, what, cpu_all, text
    kind2, what2, cpu2, text2 = least_growth(quarn, probe, growth.sizes(probe, 2 * scale), cpu_limit, env,
                                             keep_dir, rng)
    cpu_all += cpu2
    if kind2 == "growth":
        return kind, f"{what}; {what2}", cpu_all, text
    if kind2:
        return kind2, what2, cpu_all, text2
    return None, f"{what}, not at the sizes doubled: {what2}", cpu_all, text2


def least_growth(quarn, probe, ns, cpu_limit, env, keep_dir, rng):
    """The probe at sizes ns, up to three times on the same data while a
    doubling costs too much; the least time of each size is judged."""
    state = rng.getstate()
    best, cpu_all, kind, what, text = None, 0.0, None, "", ""
    for attempt in range(3):
        rng.setstate(state)  # the same data each time
        kind, what, cpu, text, times = measure_large(quarn, probe, ns, cpu_limit, env, keep_dir, rng)
        cpu_all += cpu
        if kind:
            return kind, what, cpu_all, text
        best = times if best is None else [min(a, b) for a, b in zip(best, times)]
        kind, what = growth.judge(probe, ns, best)
        if not kind:
            break
    return kind, what, cpu_all, text


def measure_large(quarn, probe, ns, cpu_limit, env, keep_dir, rng):
    """One run of the probe at each size; (kind, what, cpu, text, times)."""
    times, cpu_all, text = [], 0.0, ""
    for n in ns:
        work = tempfile.mkdtemp(prefix=f"quarn-fuzz-large-{probe}-")
        try:
            stdin = script(growth.build(probe, n, rng, work))
            rc, text, hung, cpu = run_quarn(quarn, stdin, work, env, cpu_limit)
            cpu_all += cpu
            kind, what = classify("large", rc, text, hung, [])
            m = re.search(r"^\s*fuzz-time: (\S+)$", text, re.M)
            if not kind and (not m or ERROR.search(text)):
                kind, what = "fatal", "no time measured: " + (ERROR.search(text) and
                                                             text[ERROR.search(text).start():].splitlines()[0] or "")
            if kind:
                if keep_dir:
                    shutil.rmtree(keep_dir, ignore_errors=True)
                    shutil.copytree(work, keep_dir, symlinks=True, ignore=shutil.ignore_patterns(".out"))
                    with open(os.path.join(keep_dir, "output.txt"), "w") as f:
                        f.write(text)
                return kind, f"{probe} n={n}: {what}", cpu_all, text, times
            times.append(float(m.group(1)))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return None, "", cpu_all, text, times


# ---- MPI: parallel loops and the e2e inputs under mpirun ---------------

# E2E inputs that the MPI family leaves out: whole calculations (the MPI
# build's own e2e run covers them) and commands outside the folder.
MPI_SLOW = re.compile(r"\b(anneal|calc|md|minimize|grid|system|shell|sh|cd|sleep|assign|assigncs|enoe)\b")
MPI_ERRORS = re.compile(r"MPI_ERR|MPI Error|mpirun noticed|MPI_ABORT|PMIX ERROR|ORTE_ERROR")
# The runtime's notice at the end of a run that a fatal stop ended on
# purpose (every process taken down with status 1): run_case.sh removes it
# from the e2e transcripts in the same way.
ABORT_NOTICE = re.compile(r"-{20,}\n(Primary job|mpirun detected|MPI_ABORT was invoked).*\Z", re.S)


def mpi_errors(text):
    """The first MPI error in a run's output, the notice of a fatal stop
    left out; None when there is none."""
    if FATAL.search(text):
        text = ABORT_NOTICE.sub("", text)
    return MPI_ERRORS.search(text)


# Lines of a pass of the parallel-loop probes, and the ways a pass may end
# early.
PASS_LINES = ['  print "pass $i"', "  x = $i*2", "  do j 1 2\n    if ($i .eq. {p}) error inner\n  end do"]
PASS_ENDS = ["error boom", "return", "goto out", "synchronize", "quit", "ask 'Value? ' v"]
# Commands that write a file on one process and tell the others how it
# went (in a pass, which runs alone, they must not wait for the others),
# and the fixtures they read before the loop.
PASS_FILES = ["  plot ps p$i.ps\n  plot line 0 0 $i 1\n  plot close",
              "  plot ps no/such/dir/p$i.ps",
              "  spectrum pick contourdim=N,H scale=0.9,0.09 contourfile=c$i.txt",
              "  write peak_ovw any specnum=1",
              '  print "${{master}}" > m$i.txt']
PASS_FIXTURES = ("tests/e2e/cases/spectrum-pick-contour", ["contour48.ucsf", "x.seq"])
PASS_PRELUDE = ["read seq x.seq info=none", 'read spectrum contour48 type=ucsf format="N15HSQC N H" info=none',
                "spectrum noise info=none"]


def parallel_probe(rng, work):
    """A macro with a parallel loop whose passes may end early (error,
    return, goto out of the loop, quit, synchronize, ask, an inner loop
    that fails) and may write files through commands that write on one
    process (some passes only), called from standard input, then a line
    that must reach every process."""
    n = rng.randrange(1, 7)
    body = []
    files = False
    for _ in range(rng.randrange(1, 4)):
        p = rng.randrange(1, n + 1)
        r = rng.random()
        if r < 0.3:
            body.append(rng.choice(PASS_LINES).format(p=p))
        elif r < 0.6:
            files = True
            body.append(f"  if ($i .le. {p}) then\n{rng.choice(PASS_FILES).format()}\n  end if")
        else:
            body.append(f"  if ($i .eq. {p}) {rng.choice(PASS_ENDS)}")
    macro = [f"do i 1 {n} parallel"] + body + ["end do", 'print "after"', "out: print \"out\""]
    with open(os.path.join(work, "ploop.qrn"), "w") as f:
        f.write("\n".join(macro) + "\n")
    lines = (["nproc = 2"] if rng.random() < 0.3 else []) + ["ploop", 'print "next"', "quit"]
    if files:
        for name in PASS_FIXTURES[1]:
            shutil.copy(os.path.join(ROOT, PASS_FIXTURES[0], name), work)
        lines = PASS_PRELUDE + lines
    # A pass that leaves the loop may keep the one-process run from the
    # passes that fail: the exit status is compared only without one.
    leaves = any(re.search(r"\b(return|goto|quit|synchronize)\b", b) for b in body)
    return ("\n".join(lines) + "\n").encode(), leaves


def mpi_seeds():
    """("probe", None) for generated parallel loops and ("e2e", folder) for
    every e2e case that the parallel build runs under mpirun (quick ones)."""
    seeds = [("probe", None)]
    for d, lines, macros in e2e_cases():
        if any(MPI_SLOW.search(t) for t in ["\n".join(lines)] + list(macros.values())):
            continue
        seeds.append(("e2e", d))
    return seeds


# The one-process build that protocol cases of the MPI family compare with
# (--serial; none: no protocol cases).
MPI_SERIAL = ""
_protocol_seeds = []


def mpi_protocol_seeds():
    """The e2e cases with protocol commands that the MPI build runs."""
    if not _protocol_seeds:
        _protocol_seeds.append(mpi_compare.seeds(e2e_cases()))
    return _protocol_seeds[0]


def mpi_env():
    env = dict(os.environ)
    env.update({"QUARNLIB": os.path.join(ROOT, "lib"), "OMPI_ALLOW_RUN_AS_ROOT": "1",
                "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM": "1", "OMPI_MCA_rmaps_base_oversubscribe": "1"})
    return env


def run_mpi_protocol_case(quarn, protocol, seed, number, cpu_limit, keep):
    """A protocol case (mpi_compare.py): the one-process build and the MPI
    build under mpirun on the input of an e2e case."""
    t0 = time.monotonic()
    folder = random.Random(f"{seed}:mpi-protocol-seed:{number}").choice(protocol)
    shared = {"copy_folder": copy_folder, "run_quarn": run_quarn, "run_mpi_one": run_mpi_one,
              "env": lambda: dict(os.environ, QUARNLIB=os.path.join(ROOT, "lib")), "mpi_env": mpi_env,
              "normalized": normalized, "keep_finding": keep_finding}
    kind, what = mpi_compare.run_case(MPI_SERIAL, quarn, folder, seed, number, cpu_limit, shared,
                                      os.path.join(keep, f"mpi-{seed}-{number}") if keep else "")
    return MPI_FAMILY, number, kind, what, os.path.relpath(folder, ROOT), time.monotonic() - t0


def mpi_command(quarn, np):
    return ["mpirun", "--oversubscribe", "-np", str(np), quarn] if np > 1 else [quarn]


def run_mpi_one(quarn, np, work, stdin, env, wall):
    """Runs quarn (under mpirun for np > 1) in work; (status, output, hung)."""
    with open(os.path.join(work, ".stdin"), "wb") as f:
        f.write(stdin)
    with open(os.path.join(work, ".stdin"), "rb") as fin, open(os.path.join(work, ".out"), "wb") as fout:
        p = subprocess.Popen(mpi_command(quarn, np), stdin=fin, stdout=fout, stderr=subprocess.STDOUT, cwd=work,
                             env=env, start_new_session=True)
        try:
            rc = p.wait(timeout=wall)
            hung = ""
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            rc = p.wait()
            hung = f"no end after {wall:g} s under {np} process(es)"
    return rc, open(os.path.join(work, ".out"), "rb").read().decode("latin-1"), hung


def run_mpi_case(quarn, seeds, seed, number, cpu_limit, keep, show):
    """A case of the MPI family: the input under 1, 2 and 3 processes; every
    run must end, without an MPI error, with the exit status of the run
    in one process (e2e cases: the status the case expects)."""
    rng = random.Random(f"{seed}:mpi:{number}")
    # With a one-process build (--serial), a third of the cases compare the
    # two builds on the protocol commands of the e2e cases.
    protocol = mpi_protocol_seeds() if MPI_SERIAL else []
    if protocol and random.Random(f"{seed}:mpi-kind:{number}").random() < 1 / 3:
        return run_mpi_protocol_case(quarn, protocol, seed, number, cpu_limit, keep)
    # half the cases are parallel-loop probes, half e2e inputs
    kind_of, folder = seeds[0] if rng.random() < 0.5 or len(seeds) == 1 else rng.choice(seeds[1:])
    env = dict(os.environ)
    env.update({"QUARNLIB": os.path.join(ROOT, "lib"), "OMPI_ALLOW_RUN_AS_ROOT": "1",
                "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM": "1", "OMPI_MCA_rmaps_base_oversubscribe": "1"})
    wall = max(20.0, cpu_limit)
    found, what, src, t0 = None, "", folder or "parallel loop", time.monotonic()
    works = []
    try:
        expected = None
        for np in (1, 2, 3):
            work = tempfile.mkdtemp(prefix="quarn-fuzz-mpi-")
            works.append(work)
            if kind_of == "e2e":
                copy_folder(folder, work, skip=("expected", "input", "status", "expected-files"))
                stdin = open(os.path.join(folder, "input"), "rb").read()
                st = os.path.join(folder, "status")
                expected = int(open(st).read().split()[0]) if os.path.isfile(st) else 0
            else:
                stdin, leaves = parallel_probe(random.Random(f"{seed}:mpi:{number}:probe"), work)
            rc, text, hung = run_mpi_one(quarn, np, work, stdin, env, wall)
            if show:
                print(f"==== mpi case {number} np {np} from {src}\n{stdin.decode('latin-1')}----\n{text}", flush=True)
            if hung:
                found, what = "hang", hung
            elif mpi_errors(text):
                found, what = "mpi", f"{np} processes: " + mpi_errors(text).group(0)
            elif rc < 0 or rc >= 128:
                found, what = "crash", f"exit status {rc} under {np} process(es)"
            elif expected is None:
                expected = rc
            elif rc != expected and not (kind_of == "probe" and leaves):
                found, what = "status", (f"exit status {rc} under {np} process(es), "
                                         + (f"{expected} expected" if kind_of == "e2e" else f"{expected} in one"))
            if found:
                if keep:
                    keep_finding(os.path.join(keep, f"mpi-{seed}-{number}"), work, stdin, text, src)
                break
    finally:
        for w in works:
            shutil.rmtree(w, ignore_errors=True)
    rel = os.path.relpath(src, ROOT) if os.path.isabs(src) else src
    return MPI_FAMILY, number, found, what, rel, time.monotonic() - t0


SEQUENCE_BUILDERS = {"stateful": build_stateful, "roundtrip": build_roundtrip, "macro": build_macro}
SEQUENCE_JUDGES = {"stateful": lambda out, work, extra: judge_stateful(out, extra),
                   "roundtrip": lambda out, work, extra: judge_roundtrip(work, extra),
                   "macro": lambda out, work, extra: judge_macro(out, extra)}


KINDS = ["sanitizer", "bounds", "crash", "hang", "fatal", "readback", "state", "count", "roundtrip", "value",
         "growth", "mpi", "status"]
for _m in MODULE_FAMILIES.values():
    KINDS += [k for k in _m.KINDS if k not in KINDS]

# Column widths (widths.py): values at the edge of what the readers take,
# through every writer and back.
WIDTHS = "widths"
FAMILIES.append(WIDTHS)
CI_CASES[WIDTHS] = 30
KINDS.append("widths")
SEQUENCE_BUILDERS[WIDTHS] = lambda seeds, seed, number, work: widths.build(
    seeds, seed, number, work, {"native": NATIVE, "sibling_sequence": sibling_sequence, "script": script})
SEQUENCE_JUDGES[WIDTHS] = lambda out, work, extra: widths.judge(out, work, extra, normalized)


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
    global MPI_SERIAL
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("quarn", help="the quarn binary (a sanitizer build)")
    ap.add_argument("--families", default="",
                    help="comma-separated families (default: all but the optional family outside and the "
                         "family mpi, which needs an MPI build; \"all\": all and outside)")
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
    ap.add_argument("--serial", default="",
                    help="the one-process build that the MPI family compares the MPI build with on protocol "
                         "commands (default: no comparison)")
    ap.add_argument("--list", action="store_true", help="list the seed files of each family and stop")
    ap.add_argument("--show", action="store_true", help="print the input and output of every case")
    a = ap.parse_args()
    if a.families == "all":
        families = FAMILIES + OPTIONAL
    elif a.families:
        families = [f for f in a.families.split(",") if f]
    else:
        families = list(FAMILIES)
    for f in families:
        if f not in FAMILIES + OPTIONAL + SEPARATE:
            ap.error(f"unknown family {f}")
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
    if a.serial:
        MPI_SERIAL = os.path.abspath(a.serial)
        if not os.access(MPI_SERIAL, os.X_OK):
            print(f"fuzz: no program {MPI_SERIAL}", file=sys.stderr)
            return 2
    keep = os.path.abspath(a.keep) if a.keep else ""
    if keep:
        os.makedirs(keep, exist_ok=True)
    counts = {f: a.cases or CI_CASES[f] for f in families + OPTIONAL}
    if MPI_FAMILY in families:
        # a case of the MPI family runs up to three processes at a time
        a.jobs = max(1, a.jobs // 3)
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
    extra = [f for f in families if f in OPTIONAL] or (OPTIONAL if a.ci and not a.families and seeds["outside"] else [])
    if extra:
        n = report("Optional family (seed files outside the repository; not part of the result):",
                   run(extra), extra, a.seed)
        print(f"fuzz: {n} finding(s) in the optional family")
        if not gate:
            total = n
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
