#!/usr/bin/python3
"""Writes the fixtures of the end-to-end cases read-damaged-*: for every kind
of file the read command reads, a good file and three damaged copies of it,
besides the damaged files that all kinds share.

  empty.dat       no bytes at all
  binary.dat      bytes of no text file (NUL bytes)
  folder.d/       a directory
  K-half.K        the good file cut in the middle of a record
  K-column.K      a record in the middle whose number column holds a word
  K-number.K      the last record with a malformed number

The good files of the molecule kinds (coordinates, NEF) are written by quarn
from the case's own data, so they match its sequence; run this script again
after a change of the files it writes from (the texts below).

usage: make_damaged_files.py QUARN LIBDIR CASES_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

SEQ = "GLY 1\nALA\nLYS\nPHE\nALA\nVAL\nLL\nLL\nLL\nTEN\n"

UPL = """  1 GLY  HA2   2 ALA  H       3.50
  2 ALA  HA    3 LYS  H       3.00
  3 LYS  HA    4 PHE  H       3.20
  4 PHE  HA    5 ALA  H       3.40
  5 ALA  HA    6 VAL  H       3.10
  2 ALA  QB    4 PHE  QD      6.00
"""
LOL = """  1 GLY  HA2   2 ALA  H       1.80
  2 ALA  HA    3 LYS  H       1.80
  4 PHE  HA    5 ALA  H       2.00
  5 ALA  HA    6 VAL  H       1.90
"""
ACO = """  2 ALA  PHI    -80.0   -40.0
  3 LYS  PHI    -90.0   -50.0
  4 PHE  PSI    100.0   160.0
  5 ALA  PHI    -80.0   -40.0
  6 VAL  CHI1   -80.0   -40.0
"""
CCO = """# scalar couplings
2 ALA H 2 ALA HA 7.5 1.0
3 LYS H 3 LYS HA 8.0 1.25
4 PHE H 4 PHE HA 6.0 1.0
6 VAL H 6 VAL HA 9.0 1.0
"""
RDC = """1 -10.0 0.2 10
2 ALA N 2 ALA H 5.5 1.0
3 LYS N 3 LYS H -3.25 0.5
4 PHE N 4 PHE H 2.0 0.5
5 ALA N 5 ALA H -1.5 0.5
"""
PCS = """1 2.0 0.3 10
2 ALA H 0.25 0.05
3 LYS H -0.5 0.1
4 PHE H 0.125 0.025
6 VAL H 0.75 0.05
"""
CSA = """# CSA tensors and restraints
1 0.5 0.2 10 A0 AX AY AZ
2 ALA N 1 GLY C 2 ALA H -12.5 1.0
3 LYS N 2 ALA C 3 LYS H 7.25 0.5
4 PHE N 3 LYS C 4 PHE H 3.0 0.2
"""
PEAKS = """# Number of dimensions 2
#SPECTRUM NOESY H1 H2
      1    3.970    8.300 1 U   1.000E+05  0.000E+00 e 0  HA2.1  H.2
      2    4.250    8.100 1 U   2.000E+05  0.000E+00 e 0  HA.2  H.3
      3    4.300    8.000 1 U   3.000E+05  0.000E+00 e 0  HA.3  H.4
      4    4.400    8.200 1 U   4.000E+05  0.000E+00 e 0  HA.4  H.5
"""
XPK = """label dataset sw sf
H1 H2
noesy.nv
{6000.0} {6000.0}
{600.0} {600.0}
 H1.L H1.P H1.W H1.B H2.L H2.P H2.W H2.B vol int stat comment flag0
0 {2.HA} 4.25 0.02 0.04 {3.H} 8.1 0.03 0.05 100.0 90.0 0 {} 0
1 {3.HA} 4.30 0.02 0.04 {4.H} 8.0 0.03 0.05 50.0 40.0 0 {} 0
2 {4.HA} 4.40 0.02 0.04 {5.H} 8.2 0.03 0.05 70.0 60.0 0 {} 0
"""
PROT = """   1  3.970 0.020 HA2     1
   2  8.300 0.020 H       2
   3  4.250 0.020 HA      2
   4  8.100 0.020 H       3
   5  4.300 0.020 HA      3
   6  8.000 0.020 H       4
   7  4.400 0.020 HA      4
   8  8.200 0.020 H       5
"""
BMRB = """data_example

save_assigned_chemical_shifts_1
   _Assigned_chem_shift_list.Sf_category   assigned_chemical_shifts
   _Assigned_chem_shift_list.ID            1

   loop_
      _Atom_chem_shift.ID
      _Atom_chem_shift.Comp_index_ID
      _Atom_chem_shift.Seq_ID
      _Atom_chem_shift.Comp_ID
      _Atom_chem_shift.Atom_ID
      _Atom_chem_shift.Atom_type
      _Atom_chem_shift.Val
      _Atom_chem_shift.Val_err
      _Atom_chem_shift.Ambiguity_code

      1 1 1 GLY HA2 H   3.97 0.02 2
      2 2 2 ALA H   H   8.30 0.02 1
      3 2 2 ALA HA  H   4.25 0.02 1
      4 3 3 LYS H   H   8.10 0.02 1
      5 3 3 LYS HA  H   4.30 0.02 1
      6 4 4 PHE H   H   8.00 0.02 1
   stop_
save_
"""
NMRVIEW = """  1.HA2     3.970 1
  2.H       8.300 1
  2.HA      4.250 1
  3.H       8.100 1
  3.HA      4.300 1
  4.H       8.000 1
"""
XPLOR = """! distance restraints
assign (resid 1 and name HA2) (resid 2 and name H) 3.5 1.7 0.5
assign (resid 2 and name HA) (resid 3 and name H) 3.0 1.2 0.5
assign (resid 3 and name HA) (resid 4 and name H) 3.2 1.4 0.5
assign (resid 4 and name HA) (resid 5 and name H) 3.4 1.6 0.5
"""
FRA = """# Fragment from QUARN group=1 name=helix
2 ALA PHI -60.0 PSI -45.0
3 LYS PHI -60.0 PSI -45.0
4 PHE PHI -60.0 PSI -45.0
5 ALA PHI -60.0 PSI -45.0
"""
DPOT = """#DIST 1 GLY CA 3 LYS CA
2.0 0.0
3.0 1.0
4.0 2.0
5.0 4.0
"""
DLST = """#DIST 1 GLY CA 3 LYS CA
3.5
4.1
3.7
"""
RHO = """2 ALA HA 5.0 1000000 1
3 LYS HA 6.0 2000000 1
4 PHE HA 7.0 3000000 1
5 ALA HA 8.0 4000000 1
"""
TAB = """VARS INDEX X_PPM Y_PPM HEIGHT ASS A_A0
1 4.250 8.100 1000.0 2.HA;3.H 0.5
2 4.300 8.000 2000.0 3.HA;4.H 0.6
3 4.400 8.200 3000.0 4.HA;5.H 0.7
"""


STATE_QRN = """# The data every damaged read must leave as they are.
@read seq state.seq info=none
@read pdb state.pdb info=none
@read upl state.upl info=none
@read lol state.lol info=none
@read aco state.aco info=none
@read cco state.cco info=none
@read rdc state.rdc info=none
@read pcs state.pcs info=none
@read csa state.csa info=none
@read peaks state.peaks info=none
@read xpk state.xpk append info=none
@read prot state.prot info=none
@read fra state.fra info=none
@read dpot state.dpot info=none
@read dlst state.dlst info=none
@read rho state.rho info=none
@snapshot before
global counts := "$nr $na $nd $nstruct $ndco $naco $ncco $nrdc $npcs $ncsa $nfra $ndpotpairs $npeaks $npkl $nshifts"
print "  counts $counts"
"""

SNAPSHOT_QRN = """# Written copies of the data in memory, into files named dir-x.kind.
parameter dir
@write lib $dir-x.lib info=none
@write seq $dir-x.seq info=none
@write pdb $dir-x.pdb all info=none
@write upl $dir-x.upl info=none
@write lol $dir-x.lol info=none
@write aco $dir-x.aco info=none
@write cco $dir-x.cco info=none
@write rdc $dir-x.rdc info=none
@write pcs $dir-x.pcs info=none
@write csa $dir-x.csa info=none
@write peaks $dir-x.peaks info=none
@write prot $dir-x.prot info=none
@write fra $dir-x.fra info=none
@write dpot $dir-x.dpot info=none
@write dlst $dir-x.dlst info=none
@write rho $dir-x.rho info=none
"""

DAMAGED_QRN = """# Damaged files of one kind: every read must fail with an error that names
# the file and leave the counts and the written copies of the data as they
# were before (state.qrn).
#   damaged kind how cut   how: "append" reads with append, "-" without;
#                          cut: "cut" also reads the file cut after a line
parameter kind how cut
erract := NULL
@state
subroutine try file
  if ('$how' == 'append') then
    read $kind $file append
  else
    read $kind $file
  end if
  set now := "$nr $na $nd $nstruct $ndco $naco $ncco $nrdc $npcs $ncsa $nfra $ndpotpairs $npeaks $npkl $nshifts"
  if ('$now' == '$counts') then
    print "    counts as before"
  else
    print "    counts now $now"
  end if
  @snapshot after
  @compare
end
print "  $kind ($how)"
try empty.dat
try binary.dat
try folder.d
try $kind-half.$kind
try $kind-column.$kind
try $kind-number.$kind
if ('$cut' == 'cut') try $kind-cut.$kind
"""


SPECTRA_QRN = """# Damaged spectrum files: every read must fail with an error and leave the
# spectra in memory as they were (spectrum 1 UCSF, spectrum 2 XEASY).
#   spectra how            how: "append" reads with append, "-" without
parameter how
erract := NULL
subroutine load
  @read spectrum hn type=ucsf format="N15HSQC N H" info=none
  @read spectrum xe-good type=xeasy format="N15HSQC N H" append info=none
  @write spectrum before-s1.ucsf type=ucsf specnum=1 info=none
  @write spectrum before-s2.ucsf type=ucsf specnum=2 info=none
  global counts := "$ppm_min(1) $ppm_max(1) $ppm_min(2) $ppm_max(2)"
end
subroutine try name type
  if ('$how' == 'append') then
    read spectrum $name type=$type format="N15HSQC N H" append
  else
    read spectrum $name type=$type format="N15HSQC N H"
  end if
  set now := "$ppm_min(1) $ppm_max(1) $ppm_min(2) $ppm_max(2)"
  if ('$now' == '$counts') then
    print "    ppm ranges as before"
  else
    print "    ppm ranges now $now"
  end if
  @write spectrum after-s1.ucsf type=ucsf specnum=1 info=none
  @write spectrum after-s2.ucsf type=ucsf specnum=2 info=none
  @write spectrum after-s3.ucsf type=ucsf specnum=3 info=none
  @compare
end
load
print "  spectra ($how): $counts"
try uc-empty ucsf
try uc-binary ucsf
try uc-folder ucsf
try uc-half ucsf
try xe-empty xeasy
try xe-binary xeasy
try xe-folder xeasy
try xe-half xeasy
try xe-column xeasy
try xe-number xeasy
try xe-data xeasy
try az-empty azara
try az-binary azara
try az-folder azara
try az-half azara
try az-column azara
try az-number azara
try az-data azara
try bk-empty/2rr bruker
try bk-binary/2rr bruker
try bk-folder/2rr bruker
try bk-half/2rr bruker
try bk-column/2rr bruker
try bk-number/2rr bruker
try bk-data/2rr bruker
"""


def spectra_case(cases):
    """Fixtures of read-damaged-spectra from the spectra of other cases."""
    d = os.path.join(cases, "read-damaged-spectra")
    os.makedirs(d, exist_ok=True)

    def copy(src, dst):
        shutil.copyfile(os.path.join(cases, src), os.path.join(d, dst))

    def write(name, data):
        path = os.path.join(d, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def folder(name):
        os.makedirs(os.path.join(d, name), exist_ok=True)
        write(os.path.join(name, "README"), "A directory where a spectrum file is expected.\n")

    garbage = bytes((i * 37 + 11) % 256 for i in range(3000))
    hn = open(os.path.join(cases, "spectrum-ucsf/hn.ucsf"), "rb").read()
    copy("spectrum-ucsf/hn.ucsf", "hn.ucsf")
    write("uc-empty.ucsf", b"")
    write("uc-binary.ucsf", garbage)
    folder("uc-folder.ucsf")
    write("uc-half.ucsf", hn[: len(hn) // 2])

    def text_variants(good, is_record, column_word, number_word):
        lines = good.splitlines(keepends=True)
        recs = [k for k, l in enumerate(lines) if is_record(l)]
        mid, last = recs[len(recs) // 2], recs[-1]
        def index(line, k):
            return k if k >= 0 else len(line.split()) + k

        col = list(lines)
        col[mid] = replace_word(col[mid], index(col[mid], column_word), "ALA")
        num = list(lines)
        num[last] = replace_word(num[last], index(num[last], number_word), "4.5.1")
        half = good[: len(good) // 2]
        return half, "".join(col), "".join(num)

    # XEASY: parameter text and 16-bit data.
    xpar = open(os.path.join(cases, "spectrum-xeasy/hsqc.3D.param")).read()
    xdat = open(os.path.join(cases, "spectrum-xeasy/hsqc.3D.16"), "rb").read()
    xhalf, xcol, xnum = text_variants(xpar, lambda l: "...." in l, -1, -1)
    for name, par in (("good", xpar), ("empty", ""), ("half", xhalf), ("column", xcol), ("number", xnum),
                      ("data", xpar)):
        write(f"xe-{name}.3D.param", par)
        write(f"xe-{name}.3D.16", xdat if name != "data" else xdat[: len(xdat) // 2])
    write("xe-binary.3D.param", garbage)
    write("xe-binary.3D.16", xdat)
    folder("xe-folder.3D.param")
    write("xe-folder.3D.16", xdat)

    # AZARA: parameter text and data.
    apar = open(os.path.join(cases, "spectrum-azara/hsqc.spc.par")).read()
    adat = open(os.path.join(cases, "spectrum-azara/hsqc.spc"), "rb").read()
    ahalf, acol, anum = text_variants(apar, lambda l: l.split()[:1] in (["npts"], ["block"], ["sw"], ["sf"],
                                                                       ["refppm"], ["refpt"]), 1, 1)
    for name, par in (("empty", ""), ("half", ahalf), ("column", acol), ("number", anum), ("data", apar),
                      ("binary", None), ("folder", None)):
        if par is not None:
            write(f"az-{name}.spc.par", par.replace("file hsqc.spc", f"file az-{name}.spc"))
        write(f"az-{name}.spc", adat if name != "data" else adat[: len(adat) // 2])
    write("az-binary.spc.par", garbage)
    folder("az-folder.spc.par")

    # Bruker: a directory with procs, proc2s and 2rr.
    bdir = os.path.join(cases, "spectrum-bruker/hsqc")
    procs = open(os.path.join(bdir, "procs")).read()
    proc2s = open(os.path.join(bdir, "proc2s")).read()
    data = open(os.path.join(bdir, "2rr"), "rb").read()
    bhalf, bcol, bnum = text_variants(procs, lambda l: l.startswith("##$") and "<" not in l, 1, 1)
    for name, par in (("empty", ""), ("half", bhalf), ("column", bcol), ("number", bnum), ("data", procs),
                      ("binary", garbage), ("folder", None)):
        if par is None:
            folder(f"bk-{name}/procs")
        else:
            write(f"bk-{name}/procs", par)
        write(f"bk-{name}/proc2s", proc2s)
        write(f"bk-{name}/2rr", data if name != "data" else data[: len(data) // 2])
    shutil.copyfile(os.path.join(cases, "spectrum-ucsf/x.seq"), os.path.join(d, "x.seq"))
    with open(os.path.join(d, "spectra.qrn"), "w") as f:
        f.write(SPECTRA_QRN)
    write_shared(d, (("compare.qrn", COMPARE_QRN), ("compare.sh", COMPARE_SH)))
    with open(os.path.join(d, "input"), "w") as f:
        f.write("# Damaged spectrum files of every kind (tests/tools/make_damaged_files.py\n"
                "# writes them): each read fails and leaves the spectra in memory as they\n"
                "# were.\n"
                "read seq x.seq\nspectra -\nspectra append\nquit\n")


COMPARE_QRN = """# Compares the written copies after-* with before-*; every process of a
# parallel run compares, the first one prints the verdict.
@synchronize
@system sh compare.sh
@synchronize
print file=verdict.txt
"""

COMPARE_SH = """# Written copies after a read against those before it: one line of
# verdict in verdict.txt.
verdict="    written copies as before"
for a in after-*; do
  b=before-${a#after-}
  if [ ! -f "$b" ]; then verdict="    $a written, none before"; break; fi
  if ! cmp -s "$a" "$b"; then verdict="    $a differs from $b"; break; fi
done
for b in before-*; do
  [ -f "after-${b#before-}" ] || { verdict="    $b not written again"; break; }
done
echo "$verdict" > verdict.txt
"""


def write_shared(d, files):
    """The macros every damaged-file case uses, written once to the shared
    fixtures of the end-to-end tests (beside cases/), and their names to
    the case's file "shared", by which the runner copies them in."""
    shared = os.path.join(os.path.dirname(os.path.dirname(d)), "shared")
    os.makedirs(shared, exist_ok=True)
    for name, t in files:
        with open(os.path.join(shared, name), "w") as f:
            f.write(t)
    with open(os.path.join(d, "shared"), "w") as f:
        f.write("".join(name + "\n" for name, _ in files))


def replace_word(line, index, word):
    """The line with its index-th blank-separated word (from 0) replaced,
    the blanks kept."""
    out, i, n = [], 0, 0
    while i < len(line):
        if line[i] in " \t\n":
            out.append(line[i])
            i += 1
            continue
        j = i
        while j < len(line) and line[j] not in " \t\n":
            j += 1
        out.append(word if n == index else line[i:j])
        n += 1
        i = j
    return "".join(out)


def records(text, is_record):
    lines = text.splitlines(keepends=True)
    return lines, [k for k, l in enumerate(lines) if is_record(l)]


def damage(text, is_record, column_word, number_word, fixed=None):
    """(half, column, number) copies of text. is_record tells the data
    lines; column_word and number_word are word indices (or, with fixed, the
    fixed-column fields (from, to) of the number to break)."""
    lines, recs = records(text, is_record)
    mid, last = recs[len(recs) // 2], recs[-1]
    # Half: the text up to the middle record, which is cut in its second
    # word.
    line = lines[mid]
    words = line.split()
    w = words[min(1, len(words) - 1)]
    start = len(line) - len(line.lstrip())
    pos = line.index(w, start + (len(words[0]) if len(words) > 1 else 0)) + max(1, len(w) // 2)
    if fixed:
        pos = fixed[0] - 3
    half = "".join(lines[:mid]) + line[:pos]

    def broken(k, index, word):
        if index is None:
            return None
        out = list(lines)
        if fixed:
            a, b = fixed
            ln = out[k].rstrip("\n").ljust(b)
            out[k] = ln[: a - 1] + word.rjust(b - a + 1)[: b - a + 1] + ln[b:] + "\n"
        else:
            out[k] = replace_word(out[k], index, word)
        return "".join(out)

    column, number = broken(mid, column_word, "ALA"), broken(last, number_word, "4.5.1")
    for t in (column, number):
        if t == text:
            sys.exit("a damaged copy equals the good file")
    return half, column, number


def quarn_run(quarn, lib, work, commands):
    env = dict(os.environ, QUARNLIB=lib)
    run = subprocess.run([quarn], input=commands + "\nquit\n", text=True, capture_output=True, cwd=work,
                         env=env)
    if "ERROR" in run.stdout:
        sys.exit("quarn reported an error:\n" + run.stdout)


def main():
    quarn, lib, cases = sys.argv[1], sys.argv[2], sys.argv[3]
    texts = {"upl": UPL, "lol": LOL, "aco": ACO, "cco": CCO, "rdc": RDC, "pcs": PCS, "csa": CSA,
             "peaks": PEAKS, "xpk": XPK, "prot": PROT, "bmrb": BMRB, "nmrview": NMRVIEW, "xplor": XPLOR,
             "fra": FRA, "dpot": DPOT, "dlst": DLST, "rho": RHO, "tab": TAB}
    with tempfile.TemporaryDirectory() as work:
        for k, t in texts.items():
            with open(os.path.join(work, "good." + k), "w") as f:
                f.write(t)
        with open(os.path.join(work, "good.seq"), "w") as f:
            f.write(SEQ)
        quarn_run(quarn, lib, work, "\n".join([
            "read seq good.seq", "seed := 5", "randomize", "write pdb m1.pdb", "seed := 7", "randomize",
            "write pdb m2.pdb", "read pdb m1.pdb", "read pdb m2.pdb append", "write pdb good.pdb all",
            "write cif good.cif all", "write cor good.cor all", "write ang good.ang all",
            "read prot good.prot", "read upl good.upl", "read lol good.lol", "read aco good.aco",
            "read rdc good.rdc", "read peaks good.peaks", "write nef good.nef"]))
        for k in ("pdb", "cif", "cor", "ang", "nef"):
            texts[k] = open(os.path.join(work, "good." + k)).read()
    texts["seq"] = SEQ
    std = open(os.path.join(lib, "standard.lib")).read()
    # The library: its atom types and first two residue types.
    cut = std.index("RESIDUE", std.index("RESIDUE", std.index("RESIDUE") + 1) + 1)
    # Names of their own, so that a read with append takes them.
    texts["lib"] = std[:cut].replace("RESIDUE   ALA ", "RESIDUE   XALA").replace("RESIDUE   ARG ", "RESIDUE   XARG")

    def free(l):
        s = l.strip()
        return bool(s) and s[0] not in "#!" and not s.startswith("#")

    rules = {
        # kind: (record test, column word, number word[, fixed columns])
        "seq": (free, 0, 0),
        "upl": (free, 6, 6), "lol": (free, 6, 6), "aco": (free, 3, 4),
        "cco": (free, 6, 6), "rdc": (free, 6, 6), "pcs": (free, 3, 3), "csa": (free, 9, 9),
        "peaks": (lambda l: free(l) and l.split()[0].isdigit(), 1, 2),
        "xpk": (lambda l: l[:1].isdigit(), 2, 4),
        "prot": (free, 1, 1),
        "bmrb": (lambda l: l.strip()[:1].isdigit(), 6, 6),
        "nmrview": (free, 1, 1),
        "xplor": (lambda l: l.startswith("assign"), 12, 12),
        "fra": (free, 3, 5), "dpot": (free, 1, 1), "dlst": (free, 0, 0),
        "rho": (free, 3, 4), "tab": (lambda l: l[:1].isdigit(), 1, 3),
        "pdb": (lambda l: l.startswith("ATOM"), 0, 0, (31, 38)),
        "cor": (lambda l: len(l) > 50 and l[:5].strip().isdigit(), 0, 0, (24, 34)),
        "cif": (lambda l: l.startswith("ATOM"), 10, 10),
        "ang": (lambda l: free(l) and len(l.split()) > 3, 2, 3),
        "nef": (lambda l: l.strip()[:1].isdigit() and len(l.split()) > 6, 7, 7),
        "lib": (lambda l: l[:4].strip().isdigit() and len(l.split()) > 8, 4, 4),
    }
    # Kinds whose files show where they end (sections with counts, frames,
    # loops).
    structured = ("lib", "nef", "bmrb")
    spectra_case(cases)
    groups = {
        "read-damaged-molecule": ["lib", "seq", "pdb", "cif", "cor", "ang", "nef"],
        "read-damaged-restraints": ["upl", "lol", "aco", "cco", "rdc", "pcs", "csa", "xplor", "fra", "dpot",
                                    "dlst"],
        "read-damaged-lists": ["peaks", "xpk", "prot", "bmrb", "nmrview", "tab", "rho"],
    }
    for case, kinds in groups.items():
        d = os.path.join(cases, case)
        os.makedirs(d, exist_ok=True)
        for k in kinds:
            rule = rules[k]
            half, column, number = damage(texts[k], rule[0], rule[1], rule[2], rule[3] if len(rule) > 3 else None)
            if k == "seq":
                # A residue name that the library does not know, and a
                # residue number that is no number.
                lines = texts[k].splitlines(keepends=True)
                column = "".join(lines[:4]) + "QQQ\n" + "".join(lines[5:])
                number = texts[k].rstrip("\n") + " 123456789012\n"
            variants = [("good", texts[k]), ("half", half), ("column", column), ("number", number)]
            if k in structured:
                # Cut after a whole line: only the file's structure tells.
                lines = texts[k].splitlines(keepends=True)
                variants.append(("cut", "".join(lines[: len(lines) // 2])))
            for name, t in variants:
                with open(os.path.join(d, f"{k}-{name}.{k}"), "w") as f:
                    f.write(t)
        for k in ("seq", "pdb", "upl", "lol", "aco", "cco", "rdc", "pcs", "csa", "peaks", "xpk", "prot", "fra",
                  "dpot", "dlst", "rho"):
            with open(os.path.join(d, f"state.{k}"), "w") as f:
                f.write(texts[k])
        write_shared(d, (("state.qrn", STATE_QRN), ("snapshot.qrn", SNAPSHOT_QRN), ("damaged.qrn", DAMAGED_QRN),
                         ("compare.qrn", COMPARE_QRN), ("compare.sh", COMPARE_SH)))
        appendable = ("lib", "pdb", "cif", "cor", "ang", "upl", "lol", "aco", "cco", "rdc", "pcs", "csa", "xplor",
                      "fra", "dpot", "dlst", "peaks", "xpk", "prot", "bmrb", "nmrview")
        with open(os.path.join(d, "input"), "w") as f:
            f.write("# Damaged files of every kind of this case (tests/tools/make_damaged_files.py\n"
                    "# writes them): each read fails with an error naming the file and the\n"
                    "# reason and leaves the data in memory as they were. Fragment and\n"
                    "# distance-potential files skip a value that is no number with a\n"
                    "# warning, as their format has it, and read the rest.\n")
            for k in kinds:
                cut = "cut" if k in structured else "-"
                f.write(f"damaged {k} - {cut}\n")
                if k in appendable:
                    f.write(f"damaged {k} append {cut}\n")
            f.write("quit\n")
        open(os.path.join(d, "empty.dat"), "w").close()
        with open(os.path.join(d, "binary.dat"), "wb") as f:
            f.write(bytes(range(256)) * 4)
        os.makedirs(os.path.join(d, "folder.d"), exist_ok=True)
        with open(os.path.join(d, "folder.d", "README"), "w") as f:
            f.write("A directory where a data file is expected.\n")


if __name__ == "__main__":
    main()
