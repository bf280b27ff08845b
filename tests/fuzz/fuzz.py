#!/usr/bin/env python3
"""Fuzz check of the file readers and the command input.

Mutates the test fixtures and real data files of each reader family, runs
quarn (a sanitizer build) on a short read-then-write script per case with a
time limit, and reports per family the cases run and the findings:
sanitizer reports, bounds aborts, crashes, hangs and fatal stops caused by
the content of a file. Every case is reproducible from the family, the seed
and the case number; the files of each finding are kept (--keep).

Standard library only. See README.md for the commands.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CASES = os.path.join(ROOT, "tests", "e2e", "cases")


def data_dir():
    """The real-data directory: QUARN_DATA_DIR, <repo>/data, ../shared/data."""
    env = os.environ.get("QUARN_DATA_DIR")
    if env:
        return env
    for d in (os.path.join(ROOT, "data"), os.path.join(ROOT, "..", "shared", "data"),
              os.path.join(ROOT, "..", "..", "shared", "data")):
        if os.path.isdir(d):
            return os.path.abspath(d)
    return None


# ---- Seed files -------------------------------------------------------------

MAX_SEED_BYTES = 800_000


def find_files(exts, dirs):
    found = []
    for top in dirs:
        if not top or not os.path.isdir(top):
            continue
        for base, subdirs, files in os.walk(top):
            subdirs[:] = sorted(d for d in subdirs if d not in ("expected-files", "lib"))
            for f in sorted(files):
                if os.path.splitext(f)[1].lower() in exts:
                    p = os.path.join(base, f)
                    if os.path.getsize(p) <= MAX_SEED_BYTES:
                        found.append(p)
    return found


def fixture_dirs():
    dd = data_dir()
    dirs = [CASES, os.path.join(ROOT, "tests", "io"), os.path.join(ROOT, "tests", "fixtures"),
            os.path.join(ROOT, "demo")]
    if dd:
        dirs += [os.path.join(dd, "real"), os.path.join(dd, "synthetic")]
    return dirs


def sibling_sequence(path):
    """A sequence for a restraint-like file: a .seq file beside it, or a
    coordinate file of the same folder (real data)."""
    d = os.path.dirname(path)
    seqs = sorted(f for f in os.listdir(d) if f.endswith(".seq"))
    for pref in ("x.seq", "demo.seq"):
        if pref in seqs:
            return os.path.join(d, pref), "seq"
    if seqs:
        return os.path.join(d, seqs[0]), "seq"
    pdbs = sorted(f for f in os.listdir(d) if f.endswith(".pdb"))
    if pdbs:
        return os.path.join(d, pdbs[0]), "pdb"
    return os.path.join(CASES, "shifts_prot", "x.seq"), "seq"


MODES = ["", " unknown=warning", " unknown=skip"]

# Reader families: file extensions of the seed files, and the commands of
# one case (setup, read of the mutated file F, writes).
READ_KIND = {
    ".nef": "nef", ".pdb": "pdb", ".cif": "cif", ".cor": "cor", ".ang": "ang", ".seq": "seq",
    ".upl": "upl", ".lol": "lol", ".aco": "aco", ".cco": "cco", ".rdc": "rdc", ".pcs": "pcs",
    ".peaks": "peaks", ".xpk": "xpk", ".prot": "prot", ".bmrb": "bmrb", ".str": "bmrb",
    ".nmrview": "nmrview", ".tbl": "xplor", ".xplor": "xplor", ".lib": "lib",
}

FAMILIES = {
    "nef": {"exts": [".nef"], "seq": False,
            "writes": ["write pdb o.pdb", "write upl o.upl", "write aco o.aco",
                       "write nef o.nef"]},
    "coordinates": {"exts": [".pdb", ".cif", ".cor", ".ang"], "seq": "ang",
                    "writes": ["write pdb o.pdb", "write cor o.cor", "write ang o.ang"]},
    "sequence": {"exts": [".seq"], "seq": False, "writes": ["write seq o.seq", "write pdb o.pdb"]},
    "distance": {"exts": [".upl", ".lol"], "seq": True, "writes": ["write upl o.upl"]},
    "restraints": {"exts": [".aco", ".cco", ".rdc", ".pcs"], "seq": True,
                   "writes": ["write aco o.aco", "write cco o.cco", "write rdc o.rdc", "write pcs o.pcs"]},
    "peaks": {"exts": [".peaks", ".xpk"], "seq": True, "writes": ["write nef o.nef"]},
    "shifts": {"exts": [".prot", ".bmrb", ".str", ".nmrview"], "seq": True, "writes": ["write nef o.nef"]},
    "xplor": {"exts": [".tbl", ".xplor"], "seq": True, "writes": ["write upl o.upl", "write aco o.aco"]},
    "library": {"exts": [".lib"], "seq": False, "writes": ["write lib o.lib"],
                "after": ["read seq s.seq", "write pdb o.pdb"]},
    "spectra": {"seq": True, "writes": ["write spectrum o.ucsf type=ucsf", "write spectrum o type=bruker",
                                        "write spectrum o type=xeasy"]},
    "commands": {},
}

# Spectra: files by the ending of their names (several files make one
# spectrum; the seed is one of them, its companions are copied along).
SPECTRUM_ENDINGS = {".ucsf": "ucsf", ".3D.param": "xeasy", ".3D.16": "xeasy", ".3D.8": "xeasy",
                    ".spc.par": "azara", ".spc": "azara"}
BRUKER_NAMES = re.compile(r"^(procs|proc[234]s|[1-4]r+)$")


def spectrum_kind(path):
    """(type, stem) of a spectrum file, or None."""
    name = os.path.basename(path)
    if BRUKER_NAMES.match(name):
        return "bruker", None
    for end in sorted(SPECTRUM_ENDINGS, key=len, reverse=True):
        if name.endswith(end):
            return SPECTRUM_ENDINGS[end], path[:-len(end)]
    return None


def spectrum_seeds():
    found = []
    for top in fixture_dirs():
        if not top or not os.path.isdir(top):
            continue
        for base, subdirs, files in os.walk(top):
            subdirs[:] = sorted(d for d in subdirs if d not in ("expected-files", "lib"))
            for f in sorted(files):
                p = os.path.join(base, f)
                if spectrum_kind(p) and os.path.getsize(p) <= MAX_SEED_BYTES:
                    found.append(p)
    return found


def spectrum_case(src, data, work):
    """Copies the spectrum of src (the mutated file data in its place) into
    work; returns the read command."""
    kind, stem = spectrum_kind(src)
    if kind == "bruker":
        # the data file and its parameter files (safe mode reads no
        # sub-folders: they go into the working folder)
        folder = os.path.dirname(src)
        names = [f for f in os.listdir(folder) if BRUKER_NAMES.match(f) or re.match(r"^proc[234]?$", f)]
        for f in names:
            shutil.copy(os.path.join(folder, f), os.path.join(work, f))
        with open(os.path.join(work, os.path.basename(src)), "wb") as f:
            f.write(data)
        datafile = next((f for f in sorted(names) if re.match(r"^[1-4]r+$", f)), "2rr")
        return f'read spectrum {datafile} type=bruker format="X H N H"'
    for end, k in SPECTRUM_ENDINGS.items():
        if k == kind and os.path.isfile(stem + end):
            shutil.copy(stem + end, os.path.join(work, "f" + end))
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


def command_seeds():
    seeds = []
    if not os.path.isdir(CASES):
        return seeds
    for case in sorted(os.listdir(CASES)):
        d = os.path.join(CASES, case)
        inp = os.path.join(d, "input")
        if not os.path.isfile(inp) or os.path.exists(os.path.join(d, "one-process-only")):
            continue
        if os.path.isdir(os.path.join(d, "lib")) or os.path.exists(os.path.join(d, "env")):
            continue
        texts = [open(inp, errors="replace").read()]
        macros = [os.path.join(d, f) for f in sorted(os.listdir(d)) if f.endswith(".qrn")]
        texts += [open(m, errors="replace").read() for m in macros]
        if any(SLOW_OR_UNSAFE.search(t) for t in texts):
            continue
        seeds.append(inp)
        seeds.extend(macros)
    return seeds


def seeds_of(family):
    if family == "commands":
        return command_seeds()
    if family == "spectra":
        return spectrum_seeds()
    return find_files(set(FAMILIES[family]["exts"]), fixture_dirs())


# ---- Mutations ----------------------------------------------------------------

NUMBER = re.compile(rb"[-+]?\d+(\.\d*)?([eE][-+]?\d+)?")
REPLACEMENTS = [b"0", b"-1", b"1e308", b"-1e308", b"nan", b"inf", b"2147483647", b"2147483648",
                b"-2147483648", b"4294967297", b"99999999999999999999", b"1e-320", b"0.0", b"."]
# Command input: no huge integers (a loop of 2**31 passes only takes long).
REPLACEMENTS_COMMANDS = [b"0", b"-1", b"1e308", b"nan", b"0.0", b"."]


def split_lines(data):
    lines = data.split(b"\n")
    return lines


def mutate_once(rng, data, replacements):
    kind = rng.randrange(14)
    if not data:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 64)))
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


def build_case(family, seeds, seed, number, work):
    """Writes the files of case number into work; returns (stdin text, description)."""
    rng = random.Random(f"{seed}:{family}:{number}")
    src = rng.choice(seeds)
    data = mutate(rng, open(src, "rb").read(), REPLACEMENTS_COMMANDS if family == "commands" else REPLACEMENTS)
    if family == "commands":
        folder = os.path.dirname(src)
        for f in os.listdir(folder):
            p = os.path.join(folder, f)
            if os.path.isfile(p) and f not in ("expected", "input"):
                shutil.copy(p, os.path.join(work, f))
        if os.path.basename(src) == "input":
            script = b"safe\n" + data + b"\nquit\n"
        else:
            with open(os.path.join(work, os.path.basename(src)), "wb") as f:
                f.write(data)
            orig = open(os.path.join(folder, "input"), "rb").read()
            script = b"safe\n" + orig + b"\nquit\n"
        return script, src
    fam = FAMILIES[family]
    if family == "spectra":
        shutil.copy(os.path.join(CASES, "shifts_prot", "x.seq"), os.path.join(work, "s.seq"))
        lines = ["safe", "read seq s.seq", spectrum_case(src, data, work)] + fam["writes"] + ["quit"]
        return ("\n".join(lines) + "\n").encode(), src
    ext = os.path.splitext(src)[1].lower()
    kind = READ_KIND[ext]
    name = "f" + ext
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)
    lines = ["safe"]
    if fam["seq"] is True or fam["seq"] == kind:
        seq, how = sibling_sequence(src)
        shutil.copy(seq, os.path.join(work, "s" + os.path.splitext(seq)[1]))
        lines.append(f"read {how} s{os.path.splitext(seq)[1]}")
        if kind in ("peaks", "xpk", "bmrb", "prot", "nmrview"):
            # peak lists may need the shifts of their folder
            for f in sorted(os.listdir(os.path.dirname(src))):
                if f.endswith(".prot") and kind in ("peaks", "xpk"):
                    shutil.copy(os.path.join(os.path.dirname(src), f), os.path.join(work, "p.prot"))
                    lines.append("read prot p.prot unknown=skip")
                    break
    if family == "library":
        shutil.copy(os.path.join(CASES, "shifts_prot", "x.seq"), os.path.join(work, "s.seq"))
    mode = rng.choice(MODES) if kind not in ("lib", "seq", "cif", "cor") else ""
    extra = " rigid" if kind in ("pdb", "cif", "cor") else ""
    lines.append(f"read {kind} {name}{extra}{mode}")
    lines += fam["writes"]
    lines += fam.get("after", [])
    lines.append("quit")
    return ("\n".join(lines) + "\n").encode(), src


SANITIZER = re.compile(r"runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|"
                       r"SUMMARY: UndefinedBehaviorSanitizer")
BOUNDS = re.compile(r"out of bounds")
FATAL = re.compile(r"\*\*\* FATAL ERROR: (.*)")


def classify(family, rc, out, timed_out):
    if timed_out:
        return "hang", ""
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
        ok = FATAL_OK + (FATAL_OK_COMMANDS if family == "commands" else [])
        if not any(text.startswith(o) for o in ok):
            return "fatal", text
        return None, ""
    if rc != 0:
        return "crash", f"exit status {rc}"
    return None, ""


def run_case(quarn, family, seeds, seed, number, timeout, keep):
    work = tempfile.mkdtemp(prefix=f"quarn-fuzz-{family}-")
    try:
        script, src = build_case(family, seeds, seed, number, work)
        env = dict(os.environ)
        env.setdefault("QUARNLIB", os.path.join(ROOT, "lib"))
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:halt_on_error=1:" + env.get("ASAN_OPTIONS", "")
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
        timed_out = False
        try:
            p = subprocess.run([quarn], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               cwd=work, env=env, timeout=timeout)
            rc, out = p.returncode, p.stdout
        except subprocess.TimeoutExpired as e:
            timed_out, rc, out = True, 0, e.stdout or b""
        text = out.decode("latin-1")
        kind, what = classify(family, rc, text, timed_out)
        if SHOW:
            print(f"==== {family} case {number} from {src}\n{script.decode('latin-1')}----\n{text}", flush=True)
        if kind and keep:
            dest = os.path.join(keep, f"{family}-{seed}-{number}")
            shutil.rmtree(dest, ignore_errors=True)
            shutil.copytree(work, dest)
            with open(os.path.join(dest, "input"), "wb") as f:
                f.write(script)
            with open(os.path.join(dest, "output.txt"), "w") as f:
                f.write(text)
            with open(os.path.join(dest, "seed-file"), "w") as f:
                f.write(src + "\n")
        return kind, what, src
    finally:
        shutil.rmtree(work, ignore_errors=True)


SHOW = False
KINDS = ["sanitizer", "bounds", "crash", "hang", "fatal"]


def run_family(quarn, family, seed, seconds, max_cases, timeout, keep, first):
    seeds = seeds_of(family)
    counts = {k: 0 for k in KINDS}
    findings = []
    if not seeds:
        return family, 0, counts, findings, "no seed files"
    start = time.monotonic()
    n = 0
    while time.monotonic() - start < seconds and (max_cases == 0 or n < max_cases):
        number = first + n
        kind, what, src = run_case(quarn, family, seeds, seed, number, timeout, keep)
        n += 1
        if kind:
            counts[kind] += 1
            findings.append((number, kind, what, os.path.relpath(src, ROOT)))
    return family, n, counts, findings, f"{len(seeds)} seed files"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("quarn", help="the quarn binary (a sanitizer build)")
    ap.add_argument("--families", default=",".join(FAMILIES), help="comma-separated families (default: all)")
    ap.add_argument("--seconds", type=float, default=600, help="run time per family (default 600)")
    ap.add_argument("--cases", type=int, default=0, help="at most this many cases per family (0: no limit)")
    ap.add_argument("--first", type=int, default=0, help="number of the first case")
    ap.add_argument("--seed", type=int, default=1, help="seed of the mutations (default 1)")
    ap.add_argument("--timeout", type=float, default=60, help="time limit of one case in seconds (default 60)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="families run in parallel")
    ap.add_argument("--keep", default="", help="folder for the files of every finding")
    ap.add_argument("--ci", action="store_true", help="CI mode: 60 s per family, all families in parallel")
    ap.add_argument("--list", action="store_true", help="list the seed files of each family and stop")
    ap.add_argument("--show", action="store_true", help="print the input and output of every case")
    a = ap.parse_args()
    global SHOW
    SHOW = a.show
    families = [f for f in a.families.split(",") if f]
    for f in families:
        if f not in FAMILIES:
            ap.error(f"unknown family {f}")
    if a.list:
        for f in families:
            for s in seeds_of(f):
                print(f, os.path.relpath(s, ROOT))
        return 0
    if a.ci:
        a.seconds = 60
        a.jobs = max(a.jobs, len(families))
    quarn = os.path.abspath(a.quarn)
    if not os.access(quarn, os.X_OK):
        print(f"fuzz: no program {quarn}", file=sys.stderr)
        return 2
    keep = os.path.abspath(a.keep) if a.keep else ""
    if keep:
        os.makedirs(keep, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        jobs = [pool.submit(run_family, quarn, f, a.seed, a.seconds, a.cases, a.timeout, keep, a.first)
                for f in families]
        results = [j.result() for j in jobs]
    total = 0
    print(f"{'family':<12} {'cases':>6} " + " ".join(f"{k:>9}" for k in KINDS) + "  seeds")
    for family, n, counts, findings, note in results:
        print(f"{family:<12} {n:>6} " + " ".join(f"{counts[k]:>9}" for k in KINDS) + f"  {note}")
        total += sum(counts.values())
    for family, n, counts, findings, note in results:
        for number, kind, what, src in findings:
            print(f"finding: {family} case {number} (seed {a.seed}): {kind}: {what} [from {src}]")
    print(f"fuzz: {total} finding(s)")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
