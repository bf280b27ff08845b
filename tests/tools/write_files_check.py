#!/usr/bin/python3
"""Files written by the write command, checked on the real data sets.

usage: write_files_check.py QUARN LIBDIR DATADIR

- 2kpu: read the NEF file, write it, read the written file: the sequence,
  shift, upper-limit, lower-limit and angle-restraint files written before
  and after are identical (96 residues, 841 upper and 841 lower limits, 66
  angle restraints), and the written NEF rows hold the deposited lower and
  upper limits (gemmi); a cis proline 82 survives the round trip. The NMR-STAR 3.1 shift list is read
  by gemmi; every value equals that of the deposited entry bmr16570 for the
  same atom, and its one-letter sequence is the entry's.
- 2l9r: the same round trip for distance restraints (ambiguous ones
  included), angle restraints, the RDCs of both tensors and the three peak
  lists (168, 3098 and 950 peaks); the peak lists written in XEASY and
  NMRView form read back into identical files; the Sparky lines (after
  their column line) equal a rendering of their layout from the XEASY list.
- Every NEF file written is read by gemmi's STAR parser: the row count of
  each loop is the program's, and each restraint_id covers exactly one
  restraint (its rows are consecutive, and there are as many ids as
  restraints).

Exit 1 when a data set is missing.
"""
import os
import re
import subprocess
import sys
import tempfile

import gemmi

quarn, libdir, datadir = sys.argv[1:4]
nef_2kpu = os.path.join(datadir, "real/2kpu/2kpu.nef")
star_2kpu = os.path.join(datadir, "real/2kpu/bmr16570.str")
nef_2l9r = os.path.join(datadir, "real/2l9r/2l9r.nef")
for f in (nef_2kpu, star_2kpu, nef_2l9r):
    if not os.path.exists(f):
        print("missing", f)
        sys.exit(1)

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL:", text)


def run(commands, cwd):
    env = dict(os.environ, QUARNLIB=libdir)
    r = subprocess.run([quarn], input="\n".join(commands) + "\nquit\n", cwd=cwd, env=env,
                       capture_output=True, text=True, timeout=600)
    check(r.returncode == 0, "quarn exit status %d" % r.returncode)
    check("ERROR" not in r.stdout, "errors in the run:\n" + r.stdout)
    return r.stdout


def same(cwd, a, b):
    with open(os.path.join(cwd, a)) as fa, open(os.path.join(cwd, b)) as fb:
        check(fa.read() == fb.read(), "%s and %s differ" % (a, b))


def lines(cwd, name):
    with open(os.path.join(cwd, name)) as f:
        return [l for l in f.read().splitlines() if l.strip() and not l.startswith("#")]


def nef_loops(path):
    """Rows of every loop, by category, in file order, read by gemmi."""
    block = gemmi.cif.read(path).sole_block()
    loops = []
    for item in block:
        if item.frame is None:
            continue
        for sub in item.frame:
            if sub.loop is not None:
                tags = list(sub.loop.tags)
                cat = tags[0][1:tags[0].index(".")]
                width = sub.loop.width()
                values = list(sub.loop.values)
                rows = [values[i:i + width] for i in range(0, len(values), width)]
                loops.append((cat, tags, rows))
    return loops


def rows_of(loops, cat):
    return [r for c, _, rs in loops if c == cat for r in rs]


def id_runs(loops, cat):
    """Number of restraint ids per loop of the category, after checking
    that the rows of each id are consecutive."""
    counts = []
    for c, tags, rows in loops:
        if c != cat:
            continue
        col = tags.index("_%s.restraint_id" % cat)
        seen, last = set(), None
        for r in rows:
            if r[col] != last:
                check(r[col] not in seen, "%s: restraint_id %s split" % (cat, r[col]))
                seen.add(r[col])
                last = r[col]
        counts.append(len(seen))
    return counts


def number(pattern, text):
    m = re.search(pattern, text)
    check(m is not None, "no match for %r" % pattern)
    return int(m.group(1)) if m else -1


def limits(path):
    """(lower, upper) of every distance row, in file order, read by gemmi."""
    out = []
    block = gemmi.cif.read(path).sole_block()
    for item in block:
        if item.frame is None:
            continue
        table = item.frame.find("_nef_distance_restraint.", ["lower_limit", "upper_limit"])
        for r in table:
            out.append(tuple(None if v == "." else round(float(v), 2) for v in (r[0], r[1])))
    return out


# ---- 2kpu ------------------------------------------------------------------

deposited_limits = limits(nef_2kpu)
check(len(deposited_limits) == 841 and all(lo is not None for lo, _ in deposited_limits),
      "2kpu.nef: 841 rows with both limits")

with tempfile.TemporaryDirectory() as w:
    kinds = ["seq", "prot", "upl", "lol", "aco"]
    out = run(["read nef %s" % nef_2kpu] + ["write %s a.%s" % (k, k) for k in kinds] +
              ["write nef a.nef", "write bmrb o.str nmrstar=3.1 details", "read nef a.nef"] +
              ["write %s b.%s" % (k, k) for k in kinds] + ["write nef b.nef"], w)
    for k in kinds:
        same(w, "a." + k, "b." + k)
    check(len(lines(w, "a.seq")) == 96, "2kpu: 96 residues")
    check(len(lines(w, "a.upl")) == 841, "2kpu: 841 upper limits")
    # Every row of the deposited file has a lower limit beside its upper one.
    check(len(lines(w, "a.lol")) == 841, "2kpu: 841 lower limits")
    check(len(lines(w, "a.aco")) == 66, "2kpu: 66 angle restraints")
    nshift = number(r"Chemical shift list 1 : \S+ \((\d+) shifts\)", out)
    check(nshift == 1163, "2kpu: 1163 shifts, not %d" % nshift)
    for name in ("a.nef", "b.nef"):
        loops = nef_loops(os.path.join(w, name))
        check(len(rows_of(loops, "nef_sequence")) == 96, name + ": sequence rows")
        check(len(rows_of(loops, "nef_chemical_shift")) == nshift, name + ": shift rows %d" % len(rows_of(loops, "nef_chemical_shift")))
        check(len(rows_of(loops, "nef_distance_restraint")) == 841, name + ": distance rows")
        check(id_runs(loops, "nef_distance_restraint") == [841], name + ": distance restraint ids")
        check(limits(os.path.join(w, name)) == deposited_limits, name + ": lower and upper limits as deposited")
        check(len(rows_of(loops, "nef_dihedral_restraint")) == 66, name + ": dihedral rows")
        check(id_runs(loops, "nef_dihedral_restraint") == [66], name + ": dihedral restraint ids")

    # NMR-STAR 3.1 against the deposited entry.
    block = gemmi.cif.read(os.path.join(w, "o.str")).sole_block()
    seq = block.find_frame("entity_1").find_value("_Entity.Polymer_seq_one_letter_code")
    written = {}
    table = block.find_frame("assigned_chem_shift_list_1").find("_Atom_chem_shift.", ["Auth_seq_ID", "Atom_ID", "Val"])
    for r in table:
        written[(int(r[0]), r[1])] = float(r[2])
    check(len(written) == len(table), "o.str: one row per atom")
    deposited, entry_seq = {}, None
    with open(star_2kpu) as f:
        text = f.read()
    m = re.search(r"_Entity\.Polymer_seq_one_letter_code\s*\n;\n(.*?)\n;", text, re.S)
    entry_seq = "".join(m.group(1).split()) if m else None
    m = re.search(r"loop_\s*\n((?:\s*_Atom_chem_shift\.\S+\s*\n)+)(.*?)\n\s*stop_", text, re.S)
    tags = m.group(1).split()
    iseq, iatom, ival = (tags.index("_Atom_chem_shift." + t) for t in ("Auth_seq_ID", "Atom_ID", "Val"))
    for line in m.group(2).splitlines():
        v = line.split()
        if len(v) == len(tags):
            deposited[(int(v[iseq]), v[iatom])] = float(v[ival])
    check("".join(gemmi.cif.as_string(seq).split()) == entry_seq, "o.str: one-letter sequence")
    bad = [k for k, v in written.items() if k not in deposited or abs(deposited[k] - v) > 1e-6]
    check(not bad, "o.str: %d values differ from bmr16570, e.g. %s" % (len(bad), bad[:5]))
    check(len(written) > 1000, "o.str: %d shifts" % len(written))

    # A cis proline 82 (the sequence of the structure calculation).
    seq_lines = open(os.path.join(w, "a.seq")).read().splitlines()
    check(seq_lines[81].split()[0] == "PRO", "2kpu: residue 82 is PRO")
    seq_lines[81] = "cPRO    " + seq_lines[81].split()[1]
    with open(os.path.join(w, "cis.seq"), "w") as f:
        f.write("\n".join(seq_lines) + "\n")
    run(["read seq cis.seq", "read nef %s skip=nef_molecular_system" % nef_2kpu, "write nef c.nef", "read nef c.nef",
         "write seq c.seq"], w)
    check(open(os.path.join(w, "c.seq")).read().splitlines()[81].split()[0] == "cPRO", "2kpu: cis flag lost")

# ---- 2l9r ------------------------------------------------------------------

with tempfile.TemporaryDirectory() as w:
    kinds = ["upl", "lol", "aco", "rdc"]
    fmt = 'format="C13NOESY H1 H2 C2"'
    out = run(["read nef %s unknown=skip" % nef_2l9r] + ["write %s a.%s" % (k, k) for k in kinds] +
              ["write peaks a.peaks " + fmt, "write xpk a.xpk " + fmt, "write sparky a.sparky " + fmt,
               "write nef a.nef", "read nef a.nef"] + ["write %s b.%s" % (k, k) for k in kinds] +
              ["write peaks b.peaks " + fmt, "write xpk b.xpk " + fmt, "write nef b.nef"], w)
    for k in kinds + ["peaks", "xpk"]:
        same(w, "a." + k, "b." + k)
    back = out[out.index('NEF file "a.nef" read'):]
    for i, n in enumerate((168, 3098, 950)):
        check(number(r"Peak list %d +: \S+ \((\d+) peaks\)" % (i + 1), back) == n, "2l9r: peak list %d" % (i + 1))
    nupl = number(r'"a.upl" written, (\d+) upper limits', out)
    nrows = number(r'"a.upl" written, \d+ upper limits, (\d+) assignments', out)
    check(nrows > nupl, "2l9r: ambiguous restraints present")
    nrdc = number(r'"a.rdc" written, (\d+) restraints', out)
    tensors = set(l.split()[-1] for l in lines(w, "a.rdc") if l.split())
    for name in ("a.nef", "b.nef"):
        loops = nef_loops(os.path.join(w, name))
        # 69 residues: the tensor residues 76 and 82 that reading the whole
        # file adds after 6 and 5 linker residues are left out again (the
        # RDC lists name them, and reading a.nef adds them back).
        check(len(rows_of(loops, "nef_sequence")) == 69, name + ": sequence rows")
        check(len(rows_of(loops, "nef_distance_restraint")) == nrows, name + ": distance rows")
        # The file's two lists (distance and hydrogen-bond restraints), each
        # a frame of its own.
        runs = id_runs(loops, "nef_distance_restraint")
        check(len(runs) == 2 and sum(runs) == nupl, name + ": distance restraint ids %s" % runs)
        check(len(rows_of(loops, "nef_dihedral_restraint")) == 140, name + ": dihedral rows")
        check(len(rows_of(loops, "nef_rdc_restraint")) == nrdc, name + ": RDC rows")
        check(len([c for c, _, _ in loops if c == "nef_rdc_restraint"]) == 2, name + ": two RDC lists")
        check([len(r) for c, _, r in loops if c == "nef_peak"] == [168, 3098, 950], name + ": peak rows")
        check(len(rows_of(loops, "nef_chemical_shift")) == 748, name + ": shift rows")

    # XEASY and NMRView lists read back into the same files.
    run(["read nef %s unknown=skip" % nef_2l9r, "read peaks a.peaks", "write peaks c.peaks",
         "read xpk a.xpk", "write xpk c.xpk"], w)
    same(w, "a.peaks", "c.peaks")
    same(w, "a.xpk", "c.xpk")

    # Sparky: label, positions (11.3), volume (ES11.3), "ga", NP and the
    # peak number, rendered from the XEASY list of the same columns.
    rendered = []
    for l in lines(w, "a.peaks"):
        v = l.split()
        label = "?-?-?"
        rendered.append(label.ljust(27) + "".join("%11.3f" % float(x) for x in v[1:4]) +
                        "%11.3E" % float(v[6]) + " ga NP" + v[0])
    with open(os.path.join(w, "a.sparky")) as f:
        sparky = f.read().splitlines()
    head = "Assignment".ljust(27) + "".join("%11s" % ("w%d" % k) for k in (1, 2, 3)) + "%11s" % "Volume" + " Fit Note"
    check(sparky[:2] == [head, ""], "2l9r: Sparky column line %s" % sparky[:2])
    check(sparky[2:] == rendered, "2l9r: Sparky lines differ from the rendering, e.g. %s" %
          [(a, b) for a, b in zip(sparky[2:], rendered) if a != b][:2])

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
