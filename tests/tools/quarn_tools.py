"""Helpers shared by the real-data check scripts of this folder: the
arguments QUARN LIBDIR DATADIR, a quarn run on command lines, the upl
restraints quarn writes, the peak lists made by nef_noesy_to_xeasy.py,
optional data files, the ppm scales of spectra printed by quarn, and the
check of the lines the gradient command prints, the shifts of a prot
file, the atoms of the models of a coordinate file."""
import os
import re
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))


def script_args(argv, doc, out=sys.stderr):
    """(quarn, lib, data) as absolute paths, or None after writing the usage
    doc to out when the count of arguments is wrong."""
    if len(argv) != 4:
        out.write(doc)
        return None
    return tuple(os.path.abspath(a) for a in argv[1:])


def real_data_args(argv, doc, entry, *names):
    """(quarn, lib, paths of the files names of the real data set entry)
    from the arguments QUARN LIBDIR DATADIR, or the exit code: 2 after the
    usage doc when the count of arguments is wrong, 1 when a file is
    missing."""
    args = script_args(argv, doc)
    if args is None:
        return 2
    quarn, lib, data = args
    files = real_files(data, entry, *names)
    if files is None:
        return 1
    return quarn, lib, files


def report(failures, ok, outputs, tail=3000):
    """Prints each failure as "FAIL: ..." followed by the last tail
    characters of each text of outputs, or the line ok when there are none;
    the exit code."""
    for f in failures:
        print("FAIL:", f)
    if failures:
        for out in outputs:
            print(out[-tail:])
    else:
        print(ok)
    return 1 if failures else 0


def real_files(data, entry, *names):
    """Paths of the files names of the real data set entry below data, or
    None (after a line on standard output) when one of them is missing."""
    paths = [os.path.join(data, "real", entry, n) for n in names]
    missing = [p for p in paths if not os.path.isfile(p)]
    if missing:
        print("no data set %s (missing %s)" % (entry, missing[0]))
        return None
    return paths


def run_quarn(quarn, lib, work, lines, macro=True):
    """Runs quarn in work with QUARNLIB=lib on the command lines and returns
    the finished process (stdout and stderr as text). With macro the lines
    go to the macro check.qrn run as "check"; otherwise they are the input
    itself, followed by "quit"."""
    if macro:
        with open(os.path.join(work, "check.qrn"), "w") as f:
            f.write("\n".join(lines) + "\n")
        commands = "check\nquit\n"
    else:
        commands = "\n".join(list(lines) + ["quit"]) + "\n"
    return subprocess.run([quarn], input=commands, capture_output=True, text=True, cwd=work,
                          env=dict(os.environ, QUARNLIB=lib))


def unexplained_errors(out):
    """The error lines of a quarn run's output, less those of conformers
    that calc left out ("*** WARNING: Conformer k (seed s) left out: why"):
    a conformer that md stops is part of a protocol that goes on, and the
    check of the bundle then judges what came out. An error line counts as
    explained when a left-out warning quotes its text."""
    errors = [l.split("*** ERROR:", 1)[1].strip() for l in out.splitlines() if "*** ERROR:" in l]
    why = [l.split(" left out:", 1)[1].strip() for l in out.splitlines()
           if "*** WARNING: Conformer" in l and " left out:" in l]
    left = []
    for e in errors:
        if e in why:
            why.remove(e)
        else:
            left.append(e)
    bare = [l for l in out.splitlines() if "ERROR" in l and "*** ERROR:" not in l]
    return left + bare


def left_out(out):
    """The warnings of a quarn run's output for conformers that calc left
    out ("*** WARNING: Conformer k (seed s) left out: why"), one line each.
    The real-data checks fail on any: at the defaults no conformer may be
    lost."""
    return [l.strip() for l in out.splitlines() if "*** WARNING: Conformer" in l and " left out:" in l]


def nef_to_xeasy(nef, lib, work, *options):
    """The XEASY peak lists of the NEF file in work, written by
    nef_noesy_to_xeasy.py with the library standard.lib of lib."""
    subprocess.run([sys.executable, os.path.join(TOOLS, "nef_noesy_to_xeasy.py"), nef,
                    os.path.join(lib, "standard.lib"), work] + list(options), check=True,
                   stdout=subprocess.DEVNULL)


def upl_restraints(path, least=6):
    """[(frozenset of unordered pairs, bound)] of every restraint of an upl
    file, and its lines as (res1, atom1, res2, atom2, bound). Lines with
    fewer than least words are skipped; a missing bound counts as 0, and a
    bound 0 continues the restraint before."""
    out, lines = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#") or len(w) < least:
                continue
            pair = frozenset([(w[0], w[2]), (w[3], w[5])])
            bound = float(w[6]) if len(w) > 6 else 0.0
            lines.append((w[0], w[2], w[3], w[5], bound))
            if bound != 0.0 or not out:
                out.append([set(), bound])
            out[-1][0].add(pair)
    return [(frozenset(p), b) for p, b in out], lines


def gradient_check(grad):
    """(largest |analytic derivative|, [(words, derivative, discrepancy)])
    of the word lists grad of gradient command lines (name, residue, number,
    analytic derivative, then three pairs of difference and discrepancy),
    listing the lines whose differences disagree with the derivative.
    Forward differences at the steps s and 10 s: their error grows linearly
    with the step, which the extrapolation to step 0 removes. The command
    prints 4 decimals: a discrepancy within their rounding passes. The
    differences of a target function whose largest derivative is L carry
    a rounding noise of up to about 1e-7 L at these steps (a term with a
    weight of 1e5 makes L about 1e5): a discrepancy within half of it
    passes too."""
    largest = max((abs(float(w[3])) for w in grad), default=0.0)
    bad = []
    for w in grad:
        g = float(w[3])
        e1, e2, e3 = float(w[5]), float(w[7]), float(w[9])
        best = min(abs(e1), abs(e2), abs(e3), abs(e2 - (e3 - e2) / 9.0))
        if best > max(1e-5 * max(abs(g), 1e-3 * largest), 5e-8 * largest, 1.5e-4):
            bad.append((w, g, best))
    return largest, bad


def angle_gradient_failures(grad):
    """(largest |analytic derivative|, failures) of the gradient command
    lines grad over the dihedral angles of a term: fewer than 100 lines,
    lines whose differences disagree (gradient_check), a gradient 0."""
    failures = []
    if len(grad) < 100:
        failures.append("the gradient command listed %d angles" % len(grad))
    largest, bad = gradient_check(grad)
    for w, g, best in bad:
        failures.append("gradient of %s %s %s: %s, discrepancy %s" % (w[0], w[1], w[2], g, best))
    if largest == 0.0:
        failures.append("the gradient of the term is 0")
    return largest, failures


def show_failures(failures, out, most=20):
    """Prints the first most failures, and the output out as well when
    QUARN_CHECK_VERBOSE is set; whether there are failures."""
    for f in failures[:most]:
        print(f)
    if failures and os.environ.get("QUARN_CHECK_VERBOSE"):
        print(out)
    return bool(failures)


def optional_data(rel):
    """Path of an optional data file, or None (exit code 77 of data_file.sh)."""
    p = subprocess.run([os.path.join(TOOLS, "data_file.sh"), "--optional", rel], capture_output=True, text=True)
    if p.returncode == 77:
        sys.stderr.write(p.stderr)
        return None
    if p.returncode != 0:
        raise SystemExit(p.stderr)
    return p.stdout.strip()


def ppm_lines(tag, ndim):
    """Command lines printing "ppm tag d ppm_min ppm_max" for the axes d of
    the current spectrum."""
    return ['print "ppm %s %d $ppm_min(%d)(F16.10) $ppm_max(%d)(F16.10)"' % (tag, d, d, d)
            for d in range(1, ndim + 1)]


def printed_ppm(stdout):
    """{(tag, d): (ppm_min, ppm_max)} of the lines of ppm_lines in stdout."""
    ppm = {}
    for line in stdout.splitlines():
        w = line.split()
        if len(w) == 5 and w[0] == "ppm":
            ppm[(w[1], int(w[2]))] = (float(w[3]), float(w[4]))
    return ppm


def scale_error(ppm, tag, axes_points, rows):
    """Largest difference of the ppm of the sampled indices (columns i1, i2,
    ... of the samples table rows), as ppm_max - (i - 1)(ppm_max - ppm_min)/N
    from the printed scales ppm of tag, from the table's (ppm1, ppm2, ...)."""
    worst = 0.0
    for r in rows:
        for k, n in enumerate(axes_points):
            lo, hi = ppm[(tag, k + 1)]
            i = int(r["i%d" % (k + 1)])
            worst = max(worst, abs(hi - (i - 1) * (hi - lo) / n - float(r["ppm%d" % (k + 1)])))
    return worst


def model1_protons(path, last):
    """(name, residue, xyz) of every hydrogen of residues 1..last in the first model of a PDB file."""
    atoms = []
    for line in open(path):
        if line.startswith("ENDMDL"):
            break
        if line.startswith("ATOM") and line[76:78].strip() == "H":
            res = int(line[22:26])
            if res <= last:
                xyz = tuple(float(line[30 + 8 * k:38 + 8 * k]) for k in range(3))
                atoms.append((line[12:16].strip(), res, xyz))
    return atoms


def prot_shifts(path):
    """{(residue number, atom name): shift} of the assigned entries (not
    999.0) of an XEASY prot file; a chain letter before the residue number
    is dropped."""
    shifts = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) >= 5 and not line.startswith("#") and float(p[1]) != 999.0:
                shifts[(int(re.sub(r"[^0-9-]", "", p[4])), p[3])] = float(p[1])
    return shifts


def model_atoms(pdb, residue=lambda chain, res: str(res.seqid.num)):
    """The atoms of every model of a coordinate file as gemmi reads it, one
    dict a model: {(residue(chain, res), atom name): numpy position}."""
    import gemmi
    import numpy as np
    out = []
    for model in gemmi.read_structure(pdb):
        atoms = {}
        for chain in model:
            for res in chain:
                for atom in res:
                    atoms[(residue(chain, res), atom.name)] = np.array(atom.pos.tolist())
        out.append(atoms)
    return out


# Rows PSI 180 down to -180, columns PHI -180 to 180, 10 degrees each:
# M most favoured, A additionally allowed, G generously allowed, D disallowed.
RAMA_MAP = [
    "AMMMMMMMM MMAAAGGDD DDDGGGGGD DDDDGGGGA",
    "AMMMMMMMM MMMAAAGGD DDDDDDDDD DDDDGGGAA",
    "AMMMMMMMM MMMAAAGGG GDDDDDDDD DDDDGGAAA",
    "AAMMMMMMM MMMMAAAAG GDDDDDDDD DDDDGGGAA",
    "AAMMMMMMM MMMMMAAGG GDDDDDDDD DDDDGGGGA",
    "AAMMMMMMM MMMMAAAGG GDDDDDDDD DDDDDGGGA",
    "AAAMMMMMM MMMAAAAGG GDDDGGGGG GDDDDDGGA",
    "AAAAMMMMM MMAAAAAAG GGGGGGGGG GDDDDDGGA",
    "AAAAAMAAM AAAAAAAAG GGGGGGAAG GDDDDDGGA",
    "AAAAAAAAA AAAAAGGGG GGGAAAAGG GDDDDDGGG",
    "AAAAAAAAA AAAGGGGGG GGGAAAAGG GDDDDDGGG",
    "GAAAAAAAA AAAAGGDDD DGGGAAAGG GGDDDDGGG",
    "GGAAAAAAA AAAAGGDDD DGGAAAAAA GGDDDDGGG",
    "GGAAAAAAA AAAGGGDDD DGGAAMAAG GGDDDDGGG",
    "GAAAAAAAA AAAGGGDDD DGGGAMMAG GGDDDDGGG",
    "GAAAAAAMA AAAAGGGDD DGGGAAAAA GGDDDDGGG",
    "GAAAAAMMM MAAAGGGGD DDGGGAAAG GGDDDDGGG",
    "GAAAAAMMM MMAAAGGGD DDGGGGAAA GGDDDDGGG",
    "GAAAAMMMM MMMAAAGGG DDGGGAGAA GGDDDDGGG",
    "GAAAAAMMM MMMMAAGGG GDGGGGGGG GGDDDDGGG",
    "GGAAAAMMM MMMMMAAGG GDGGGGGGG GGDDDDGGG",
    "GGAAAAAMM MMMMMAAAG GGDDDDDDD DDDDDDGGG",
    "GGGAAAAAM MMMMMMAAG GGDDDDDDD DDDDDDGGG",
    "GAAAAAAAA MMMMMMAAA GGGDDDDDD DDDDDDGGG",
    "AAGAAAAAA AAMMMMAAA GGGDDDDDD DDDDDDGGG",
    "GGGAAAAAA AAAAAAAAA AGGDDDDDD DDDDDDGGG",
    "GGGGGAAAA AAAAAAAAA GGGDDDDDD DDDDDDGGG",
    "DGGGGAAAA AAAAAAGGG GGGDDDDDD DDDDDDDDD",
    "DDDGGGGGG GGAGGGGGG GGDDDDDDD DDDDDDDDD",
    "DDDGGGGAA GGGGGGGGD DDDDDDDDD DDDDDDDDD",
    "GGGGGAAGG GGGGGDDDD DDDGGGGGD DDDDDDDDD",
    "GGGGGGAAA AGGGGDDDD DDDGGGGGD DDDDDDDDD",
    "GAAAGAAAA AGGGGGDDD DDDGGAGGG DDDDDDDDD",
    "GAAAAAAAA AAGGGGDDD DDDGGAGGG DDDDDDGGG",
    "GAAAAAAAA AAAAGGDDD DDDGGAAGG DDDDDDGGG",
    "AAAAAAAAA AAAAGGDDD DDDGGGGGG DDDDDDGGA",
]
RAMA_MAP = [r.replace(" ", "") for r in RAMA_MAP]
RAMA_CODE = {"M": 3, "A": 2, "G": 1, "D": 0}


def rama_region(phi, psi):
    """Region code of the 10-degree Ramachandran map: 3 most favoured, 2
    additionally allowed, 1 generously allowed, 0 disallowed."""
    col = min(max(int((phi + 180) / 10) + 1, 1), 36)
    j = int((psi + 180) / 10)
    row = 36 if j <= 0 else max(36 - j, 1)
    return RAMA_CODE[RAMA_MAP[row - 1][col - 1]]
