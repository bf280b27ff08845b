"""The widths family of the fuzz check: values at the edge of what the
readers accept, through every writer and back.

A case starts from a data set of the repository, a native file of an
e2e case or a residue library (its numbers replaced by large, small,
negative and tiny values of their kind), widens what was read with
commands (residue numbers near the limits of every column width, residue
and atom names of five characters, shifts, shift numbers, peak numbers,
volumes, colours, bounds, weights, occupancies), and then sends it through
writers: each format is written, read back and written again. A write may refuse
(an error, which names the value); a file that was written must read back
without an error and give the same file again (times, UUIDs and file names
masked). Findings: "widths" (the first difference, or the error of the
read back).

fuzz.py registers the family and passes what it shares (the data sets,
the native files, the normalization of the round trip).
"""

import os
import random
import re
import shutil

# Formats: the write and the read of file {f}, and what the data must hold
# for the format to be tried ("structure": coordinates).
FORMATS = {
    "nef": ("write nef {f}.nef", "read nef {f}.nef", ""),
    "upl": ("write upl {f}.upl", "read upl {f}.upl", ""),
    "lol": ("write lol {f}.lol", "read lol {f}.lol", ""),
    "aco": ("write aco {f}.aco", "read aco {f}.aco", ""),
    "cco": ("write cco {f}.cco", "read cco {f}.cco", ""),
    "rdc": ("write rdc {f}.rdc", "read rdc {f}.rdc", ""),
    "pcs": ("write pcs {f}.pcs", "read pcs {f}.pcs", ""),
    "csa": ("write csa {f}.csa", "read csa {f}.csa", ""),
    "prot": ("write prot {f}.prot", "read prot {f}.prot", ""),
    "bmrb": ("write bmrb {f}.bmrb", "read bmrb {f}.bmrb", ""),
    "bmrb-details": ("write bmrb {f}.bmrb details", "read bmrb {f}.bmrb", ""),
    "peaks": ("write peaks {f}.peaks", "read peaks {f}.peaks", ""),
    "xpk": ("write xpk {f}.xpk", "read xpk {f}.xpk", ""),
    "sparky": ("write sparky {f}.sparky", "read peaks {f}.sparky", ""),
    "pdb": ("write pdb {f}.pdb bfactor=0", "read pdb {f}.pdb rigid", "structure"),
    "cif": ("write cif {f}.cif", "read cif {f}.cif rigid", "structure"),
    "cor": ("write cor {f}.cor", "read cor {f}.cor rigid", "structure"),
    "ang": ("write ang {f}.ang", "read ang {f}.ang", ""),
    "seq": ("write seq {f}.seq", "read seq {f}.seq", ""),
    # the residue library: a read of a library file alone
    "lib": ("write lib {f}.lib", "read lib {f}.lib", "library"),
}
# Formats that build a new molecule when read: they go last.
REBUILD = ("nef", "seq")

INTS = [0, -1, 9999, 10000, -999, -1000, 99999, 100000, -99999, 999999, 1000000, 9999999, 10000000, 99999999,
        100000000, 2147483646, 2147483647, -2147483647]
REALS = ["1e30", "-1e30", "1.5e-30", "99999.999", "-99999.999", "123456789.5", "-123456789.5", "9999.9999",
         "-9999.9999", "1e6", "-1e6", "0.0", "1e100", "-0.001", "999.99", "100.0"]
# Shifts (beyond 900 ppm either way a shift marks an atom without shift).
SHIFTS = ["-899.999", "899.999", "-0.001", "123.4567", "1e-30", "-1e-30"]
# Offsets that move residue 1 next to the limits of the columns.
OFFSETS = [998, 9998, 9999, 99998, 99999, 999998, 999999, 9999998, 99999998, 2147483000, -1000, -1001, -10000,
           -100000, -1000000, -999999998]
# Residue names of five characters that the standard library has (forms
# of the first residue of a chain).
LONG_RESIDUES = ["HISD+", "HISE+", "CYSS+", "ASPH+", "GLUH+"]
NUMBER = re.compile(rb"(?<![\w.+-])[-+]?\d+(\.\d*)?([eE][-+]?\d+)?(?![\w.])")


def seeds(data_sets, native_files):
    """("set", data set) of every data set and ("file", path) of every
    native file of the e2e cases."""
    return [("set", ds) for ds in data_sets] + [("file", p) for p in native_files]


def extreme(rng, token):
    """A value of the kind of token (an integer or a real) at an edge."""
    if b"." in token or b"e" in token.lower():
        return rng.choice(REALS).encode()
    return str(rng.choice(INTS)).encode()


def widen_file(rng, data):
    """The file with one to three of its numbers replaced by edge values."""
    lines = data.split(b"\n")
    spots = [(i, m.start(), m.end()) for i, line in enumerate(lines)
             if not line.lstrip().startswith(b"#") for m in NUMBER.finditer(line)]
    for _ in range(rng.randrange(1, 4)):
        if not spots:
            break
        i, a, b = rng.choice(spots)
        token = lines[i][a:b]
        lines[i] = lines[i][:a] + extreme(rng, token) + lines[i][b:]
        spots = [(j, m.start(), m.end()) for j, line in enumerate(lines)
                 if not line.lstrip().startswith(b"#") for m in NUMBER.finditer(line)]
    return b"\n".join(lines)


def edits(rng):
    """Commands that widen the values of the data in memory."""
    r = lambda: rng.choice(REALS)
    n = lambda: rng.choice(INTS)
    pool = [
        lambda: f'atoms set "*" residue=residue+{rng.choice(OFFSETS)}',
        lambda: f'atoms set "*" residue=residue+{rng.choice(OFFSETS)}',
        lambda: f'atoms set "* 1" rname={rng.choice(LONG_RESIDUES)}',
        lambda: 'atoms set "HA 2..3" name=HALNG',
        lambda: 'atoms set "H 2..4" name=HNLNG',
        lambda: f'atoms set "H 2..5" shift={rng.choice(SHIFTS)}',
        lambda: f'atoms set "H 2" protnum={abs(n())}',
        lambda: f'atoms set "* 1..4" occupancy={r()}',
        lambda: f'peaks set "** numbers=1" number={abs(n())}',
        lambda: f'peaks set "** numbers=2" number={abs(n())}',
        lambda: f"peaks set volume={r()}",
        lambda: f"peaks set color={n()}",
        lambda: f"peaks set quality={r()}",
        lambda: f'peaks set "** numbers=3" ppm1={r()}',
        lambda: f"distances set bound=bound*{rng.choice(['1000', '1e5', '1e-5', '1e30'])}",
        lambda: f"distances set weight={r()}",
        lambda: f"distances set confine={r()}",
        lambda: f"rdc set value={r()} tolerance={r()}",
        lambda: f"rdc set weight={r()} scale={r()}",
        lambda: f"couplings set value={r()} weight={r()}",
        lambda: f"pcs set value={r()} sample={abs(n())}",
    ]
    return [rng.choice(pool)() for _ in range(rng.randrange(1, 5))]


def build(seeds_list, seed, number, work, shared):
    """stdin, origin and (formats, stems) of case number: the data read,
    widened, and each format written, read back and written again."""
    rng = random.Random(f"{seed}:widths:{number}")
    kind, src = rng.choice(seeds_list)
    if kind == "set":
        src.copy_to(work)
        lines = list(src.reads)
        names = src.files()
        origin = os.path.join(src.folder, names[0])
        own = None
    else:
        ext = os.path.splitext(src)[1].lower()
        own = "lib" if ext == ".lib" else shared["native"][ext]
        name = os.path.basename(src)
        with open(os.path.join(work, name), "wb") as f:
            f.write(widen_file(rng, open(src, "rb").read()))
        names, origin = [name], src
        if own == "lib":
            # a library alone: its own write and read
            lines = [f"read lib {name}"]
            return shared["script"](lines + steps(["lib"])), origin, (["lib"], [name, os.path.splitext(name)[0]])
        seq, how = shared["sibling_sequence"](src)
        shutil.copy(seq, os.path.join(work, "s" + os.path.splitext(seq)[1]))
        lines = [f"read {how} s{os.path.splitext(seq)[1]}", f"read {own} {name}"]
    lines += edits(rng) if kind == "set" or rng.random() < 0.7 else []
    structure = any(re.search(r"\bread (pdb|cif|cor)\b", x) for x in lines)
    if not structure and rng.random() < 0.5:
        lines.append("randomize seed=3 info=none")
        structure = True
    # Names that the library does not give those residues and atoms do not
    # survive a read that builds the molecule from the library (NEF).
    renamed = any(re.search(r"\b(r?name)=", x) for x in lines)
    pool = [f for f, (_, _, need) in FORMATS.items()
            if (need != "structure" or structure) and need != "library" and not (renamed and f == "nef")]
    chosen = rng.sample(pool, min(len(pool), rng.randrange(2, 5)))
    if own and own in FORMATS and own not in chosen:
        chosen[0] = own
    chosen.sort(key=lambda f: f in REBUILD)
    stems = sorted({os.path.splitext(x)[0] for x in names} | set(names), key=len, reverse=True)
    return shared["script"](lines + steps(chosen)), origin, (chosen, stems)


def steps(chosen):
    """Each format written, read back and written again, between markers."""
    lines = []
    for k, fmt in enumerate(chosen):
        w, r, _ = FORMATS[fmt]
        lines += [f'print "fuzz-width {k} {fmt}"', w.format(f=f"w{k}a"), f'print "fuzz-readback {k}"',
                  r.format(f=f"w{k}a"), f'print "fuzz-again {k}"', w.format(f=f"w{k}b"), f'print "fuzz-done {k}"']
    return lines


ERROR = re.compile(r"\*\*\* ERROR: (.*)")
# Shift-list rows of atoms without shift (999 ppm and more), which a read
# does not keep as entries: left out of the comparison.
UNASSIGNED = {"prot": re.compile(rb"^ *-?\d+ +9{3,}\.\d+ .*\n", re.M),
              "bmrb": re.compile(rb"^ *\d+ .* 9{3,}\.\d+ .*\n", re.M),
              # A library's coordinates are turned into its standard frame
              # on reading: a zero may come back with the other sign.
              "lib": re.compile(rb"(?<= )-(?=0\.0+\b)")}


def data_lines(data):
    """The lines of a written file that hold data: not blank, no comment."""
    return [x for x in data.split(b"\n") if x.strip() and not x.lstrip().startswith(b"#")]


def segment(out, start, end):
    a = out.find(start)
    if a < 0:
        return None
    b = out.find(end, a)
    return out[a:b if b >= 0 else len(out)]


def judge(out, work, extra, normalized):
    """Each format: a write that refuses names why; a file written reads back
    without an error and is written again unchanged."""
    chosen, stems = extra
    # Errors that the first reads gave already (a check of what was read):
    # no finding when the read back gives them again.
    start = out.find("fuzz-width 0 ")
    before = set(ERROR.findall(out[:start])) if start >= 0 else set()
    for k, fmt in enumerate(chosen):
        ext = {"bmrb-details": "bmrb"}.get(fmt, fmt)
        first = segment(out, f"fuzz-width {k} {fmt}", f"fuzz-readback {k}")
        back = segment(out, f"fuzz-readback {k}", f"fuzz-again {k}")
        again = segment(out, f"fuzz-again {k}", f"fuzz-done {k}")
        a, b = os.path.join(work, f"w{k}a.{ext}"), os.path.join(work, f"w{k}b.{ext}")
        if first is None or back is None:
            break
        # A refusal, or nothing of the kind to write (the file holds no data
        # line, which its reader refuses as empty).
        if ERROR.search(first) or not os.path.isfile(a) or not data_lines(open(a, "rb").read()):
            continue
        m = ERROR.search(back)
        # A Sparky list names no spectrum type: without assignments to
        # guess it from, it is read with a format only.
        if m and m.group(1) not in before and not (fmt == "sparky" and "Cannot guess peak list format" in m.group(1)):
            return "widths", f"{fmt}: the file written does not read back: {m.group(1)[:90]}"
        if again is None or ERROR.search(again) or not os.path.isfile(b):
            continue
        names = stems + [f"w{k}a", f"w{k}b"]
        x, y = (UNASSIGNED.get(ext, re.compile(b"^$")).sub(b" " if ext == "lib" else b"",
                                                           normalized(open(p, "rb").read(), names)).split(b"\n")
                for p in (a, b))
        if x != y:
            i = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
            one = x[i].decode("latin-1").strip()[:70] if i < len(x) else "(end)"
            two = y[i].decode("latin-1").strip()[:70] if i < len(y) else "(end)"
            return "widths", f"{fmt}: {len(x)} lines written, {len(y)} after the read back; line {i + 1}: " \
                             f"{one!r} became {two!r}"
    return None, ""
