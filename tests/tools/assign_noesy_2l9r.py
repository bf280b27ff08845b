#!/usr/bin/env python3
"""Automated chemical-shift assignment of 2l9r from its three real NOESY
lists and synthetic backbone lists (macro shiftassign), checked against
the deposited shifts.

usage: assign_noesy_2l9r.py QUARN LIBDIR DATADIR [--structures N] [--keep M]
                            [--steps S] [--nproc P] [--options TEXT]
                            [--expected TEXT] [--generic] [--floors F,F,F]
                            [--workdir DIR]

Input of the assignment: the sequence of data/real/2l9r/2l9r.nef; its
deposited shifts only as reference shifts ("read prot ... reference",
before assigncs init); the three NOESY lists of the NEF file without
assignments (synth_peaks.py --noesy); the six backbone lists N15HSQC,
HNCO, HNCA, HN(CO)CA, HNCACB and CBCA(CO)NH of the deposited shifts with
the side-chain amide peaks (synth_peaks.py --side-chains, noise sigma =
accuracy/4 with the accuracies 0.03/0.4/0.4 ppm). The expected NOESY peaks
come from a bundle that quarn calculates from the NEF restraints first
(calc: N conformers, default 10, the best M kept, default 5, S steps each,
default 10000, on P processes, default 4), made by "peaks expected" with
the options --expected. The macro runs as "shiftassign eval" with the
options --options. With --generic the same run with the expected peaks of
the generic chain (no structure) runs beside it; it is only reported.
With --workdir the files stay in DIR/structure and DIR/generic.

Figures, from the files alone:
  - the written asn.prot (the shifts of the kept search that the other
    searches support) against the deposited shifts: correct within 0.03
    ppm (1H) or 0.4 ppm (13C, 15N), wrong when assigned outside, else
    unassigned; swapped stereo partners count as correct (the better of
    the two orientations of a pair). A NEF shift of a group ("HB%",
    "HDx%": the protons of a methyl group) is one atom, correct when all
    its assigned protons are. Backbone: N, H, CA, CB and C that occur in
    the backbone lists; side chain: every other atom with a deposited
    shift that occurs in an expected peak (the expected-peak lists are
    written with "peaks expcopy"), by class (HA, aliphatic, aromatic and
    exchangeable 1H; aliphatic, aromatic and carbonyl 13C; 15N). The
    deposited shifts as quarn writes them must all count as correct (a
    check of the atom matching);
  - the NOESY lists written after assigncs assignlist: of the cross peaks
    with a reference pair (nef_noesy_to_xeasy.py --assign: exactly one
    proton pair that the deposited distance list restrains fits at 0.03
    ppm 1H and 0.4 ppm 13C/15N; the NEF peak rows of 2l9r carry no
    assignments of their own), the share whose assignments hold that
    pair, with stereo partners and pseudo atoms taken as equal (both atoms
    compared by residue and bound heavy atom, as noe_reference.py does),
    and the share of these pairs that an expected peak has at all; the
    same for the wider set of cross peaks with any deposited
    shift-compatible pair;
  - "assigncs eval" MATCH over N H CA CB C equal to the count of those
    backbone atoms that the kept search (its whole result, asn-K.prot)
    assigns within the accuracies of the run.
Fails (exit 1) when quarn fails, when an "assigned frequencies found" line
appears, when a count disagrees, or below the floors F,F,F (default
0.70,0.90,0.50): the correct share of the aliphatic 1H (HA included), of
the backbone, and the share of reference pairs found; and when more than
0.15 of the aliphatic 1H are wrong. Exit 1 also without the data.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noe_reference import pair_key, reference_peaks  # noqa: E402
from quarn_tools import TOOLS, prot_shifts, real_files  # noqa: E402
from synth_peaks import make_lists, noesy_lists, peak_list_lines, read_shifts  # noqa: E402

ACC = {"H": 0.03, "N": 0.4, "C": 0.4}          # correct within these
RUN_ACC = {"H": 0.045, "N": 0.6, "C": 0.6}     # the accuracies of shiftassign
MOST_WRONG = 0.15                              # wrong aliphatic 1H at most
BACKBONE = ("N", "H", "CA", "CB", "C")
NOESY = ["anoe_final", "cnoe_final", "nnoe_final"]
# Stereo partners besides the protons of one CH2 group (names differing
# in a last digit 2 / 3), by the canonical names of the atoms or groups.
PARTNERS = {"LEU": [("CD1", "CD2"), ("QD1", "QD2")],
            "VAL": [("CG1", "CG2"), ("QG1", "QG2")],
            "PHE": [("CD1", "CD2"), ("CE1", "CE2"), ("HD1", "HD2"), ("HE1", "HE2")],
            "TYR": [("CD1", "CD2"), ("CE1", "CE2"), ("HD1", "HD2"), ("HE1", "HE2")],
            "ARG": [("NH1", "NH2"), ("HH11", "HH12"), ("HH21", "HH22")],
            "ASN": [("HD21", "HD22")], "GLN": [("HE21", "HE22")]}
ATOM = re.compile(r"(?<!\S)([A-Z][A-Z0-9']*)\.[A-Z]?(-?\d+)(?!\S)")


def library_atoms(path):
    """{residue: {atom: (type, [bound atoms], pseudo atom or "")}} of the
    atom lines of a residue library."""
    lib, rows, current = {}, {}, None

    def close():
        if current is not None:
            names = {k: w[1] for k, w in rows.items()}
            lib[current] = {w[1]: (w[2], [names[int(b)] for b in w[8:12] if int(b) in names],
                                   names.get(int(w[12]), "")) for w in rows.values()}

    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "RESIDUE" or w[0] == "SPECTRUM":
                close()
                current, rows = (w[1] if w[0] == "RESIDUE" else None), {}
                continue
            if current is not None and len(w) == 13 and w[0].isdigit() and not w[2].lstrip("-").isdigit():
                rows[int(w[0])] = w
    close()
    return lib


def members(name, atoms):
    """(canonical name, library atoms) of a NEF atom name: the atom itself,
    the numbered atoms for an x/y stereo tag (x the lower), the protons of a
    pseudo atom for a name ending in "%"; None when nothing fits."""
    group = name.endswith("%")
    base = name[:-1] if group else name
    if not group and name in atoms and atoms[name][0] != "PSEUD":
        return name, [name]
    if base[-1:] in ("x", "y"):
        stem = base[:-1]
        if group:
            cands = sorted(a for a, v in atoms.items() if v[0] == "PSEUD" and len(a) == len(stem) + 1
                           and a.startswith("Q" + stem[1:]) and a[-1].isdigit())
        else:
            cands = sorted(a for a, v in atoms.items() if v[0] != "PSEUD" and len(a) == len(stem) + 1
                           and a.startswith(stem) and a[-1].isdigit())
        if len(cands) < 2:
            return None
        base = cands[0 if base[-1] == "x" else 1]
        if not group:
            return base, [base]
        q = base
    else:
        q = "Q" + base[1:]
    if not group or q not in atoms:
        return None
    protons = sorted(a for a, v in atoms.items() if v[2] == q and v[0] != "PSEUD")
    return (q, protons) if protons else None


def atom_class(canon, atoms, lib_atoms):
    """Class of an atom or group: "backbone" or one of the side-chain
    classes (nucleus first)."""
    if canon in BACKBONE:
        return "backbone"
    t = lib_atoms[atoms[0]][0]
    if t == "H_ALI":
        return "1H alpha" if canon in ("HA", "HA2", "HA3") else "1H aliphatic"
    if t == "H_ARO":
        return "1H aromatic"
    if t.startswith("H_"):
        return "1H exchangeable"
    if t == "C_ALI":
        return "13C aliphatic"
    if t == "C_ARO":
        return "13C aromatic"
    if t.startswith("C_"):
        return "13C carbonyl"
    return "15N" if t.startswith("N_") else "other"


def units(shifts, names, lib):
    """[(residue, residue name, canonical name, atoms, deposited shift)] of
    the NEF shifts (as read_shifts gives them), and the residues' partner
    pairs of canonical names."""
    out = []
    for (r, a), v in sorted(shifts.items()):
        m = members(a, lib.get(names[r], {}))
        if m is not None:
            out.append((r, names[r], m[0], m[1], v))
    canon = {(u[0], u[2]) for u in out}
    pairs = set()
    for r, res, c, _, _ in out:
        for p, q in PARTNERS.get(res, []):
            if c == p and (r, q) in canon:
                pairs.add((r, p, q))
        # The two protons of a CH2 group.
        other = c[:-1] + "3"
        atoms = lib.get(res, {})
        if (c[:1] == "H" and c[-1:] == "2" and (r, other) in canon and c in atoms and other in atoms
                and atoms[c][1] == atoms[other][1]):
            pairs.add((r, c, other))
    return out, pairs


def peak_atoms(path):
    """{peak number: [[(residue, atom) per dimension] per assignment]} of
    an XEASY list written with atom names (further assignments on
    continuation lines)."""
    peaks, last = {}, None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line[:7].strip():
                last = int(line.split()[0])
                peaks[last] = []
            found = [(int(r), a) for a, r in ATOM.findall(line.split("#")[0])]
            if found and last is not None:
                peaks[last].append(found)
    return peaks


def verdict(assigned, ref, nucleus):
    """"correct", "wrong" or "unassigned" of a list of assigned shifts (the
    atoms of one NEF entry) against the deposited shift."""
    if not assigned:
        return "unassigned"
    return "correct" if all(abs(v - ref) <= ACC[nucleus] + 1e-9 for v in assigned) else "wrong"


def classify(entries, pairs, lib, assigned, listed, expected, run_acc):
    """{class: [correct, wrong, unassigned]} over the atoms counted (the
    backbone atoms of listed, the other atoms in expected), and the number
    of those backbone atoms assigned within the accuracies run_acc."""
    by_key = {(u[0], u[2]): u for u in entries}
    result, near = {}, 0
    verdicts = {}
    for (r, c), u in by_key.items():
        nucleus = u[3][0][0]
        got = [assigned[(r, a)] for a in u[3] if (r, a) in assigned]
        if not got and (r, c) in assigned:  # a group given by its pseudo atom
            got = [assigned[(r, c)]]
        verdicts[(r, c)] = (got, u[4], nucleus)
    # A swapped pair of stereo partners counts when it fits better.
    final = {k: verdict(*v) for k, v in verdicts.items()}
    for r, p, q in pairs:
        gp, rp, n = verdicts[(r, p)]
        gq, rq, _ = verdicts[(r, q)]
        straight = [verdict(gp, rp, n), verdict(gq, rq, n)]
        swapped = [verdict(gq, rp, n), verdict(gp, rq, n)]
        if swapped.count("correct") > straight.count("correct"):
            final[(r, p)], final[(r, q)] = swapped
    for (r, c), u in by_key.items():
        res, atoms = u[1], u[3]
        cls = atom_class(c, atoms, lib[res])
        if cls == "backbone":
            if (r, c) not in listed:
                continue
            got, ref, n = verdicts[(r, c)]
            if got and abs(got[0] - ref) <= run_acc[n] + 1e-9:
                near += 1
        elif not any((r, a) in expected for a in atoms):
            continue
        result.setdefault(cls, [0, 0, 0])[("correct", "wrong", "unassigned").index(final[(r, c)])] += 1
    return result, near


def pair_of(atoms, names, library):
    """Frozenset of (residue, bound heavy atom key) of the two protons of a
    NOESY assignment [(residue, atom) x 3], or None."""
    (ra, a), (rb, b) = atoms[:2]
    key = pair_key((str(ra), names.get(ra, ""), a), (str(rb), names.get(rb, ""), b), library)
    return key if key is not None and len(key) == 2 else None


def noesy_figures(work, names, library, refs_wide):
    """(with reference, found, only elsewhere, unassigned, among the
    expected peaks) for the reference pairs and the same for the deposited
    compatible pairs, and the mean number of assignments per assigned NOESY
    peak."""
    ref = [0, 0, 0, 0, 0]
    wide = [0, 0, 0, 0, 0]
    n_ass = n_peaks = 0
    for k, name in enumerate(NOESY, 1):
        got = peak_atoms(os.path.join(work, f"out{k}.peaks"))
        for pk, ass in got.items():
            if ass:
                n_peaks += 1
                n_ass += len(ass)
        keys = {pk: {pair_of(a, names, library) for a in ass} for pk, ass in got.items()}
        exp_path = os.path.join(work, f"exp_{name}.peaks")
        possible = {pair_of(a, names, library) for ass in peak_atoms(exp_path).values() for a in ass} \
            if os.path.exists(exp_path) else set()
        for pk, ass in peak_atoms(os.path.join(work, "reference", name + ".peaks")).items():
            if len(ass) != 1:
                continue
            want = pair_of(ass[0], names, library)
            if want is None:
                continue
            ref[0] += 1
            ref[4] += want in possible
            have = keys.get(pk, set())
            ref[1 if want in have else 2 if got.get(pk) else 3] += 1
        for (lst, pk), want in refs_wide.items():
            if lst != k:
                continue
            wide[0] += 1
            wide[4] += bool(possible & want)
            have = {x for x in keys.get(pk, set()) if x is not None}
            wide[1 if have & want else 2 if got.get(pk) else 3] += 1
    return ref, wide, n_ass / max(n_peaks, 1)


class Problem:
    """The deposited data the figures are taken against."""

    def __init__(self, nef, library_path):
        self.nef = nef
        self.atoms = library_atoms(library_path)
        self.library = {res: set(atoms) for res, atoms in self.atoms.items()}  # atom names per residue
        shifts, self.names = read_shifts(nef)
        self.entries, self.pairs = units(shifts, self.names, self.atoms)
        self.refs_wide = {}


def start_quarn(quarn, lib, work, lines, name):
    """Starts quarn in work on the command lines (as the macro name);
    (process, start time). The transcript goes to name.log."""
    with open(os.path.join(work, name + ".qrn"), "w") as f:
        f.write("\n".join(lines) + "\n")
    log = open(os.path.join(work, name + ".log"), "w")
    p = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT, text=True,
                         cwd=work, env=dict(os.environ, QUARNLIB=lib))
    p.stdin.write(f"{name}\nquit\n")
    p.stdin.close()
    return p, time.time()


def finish_quarn(started, work, name):
    """(return code, transcript, seconds) of a run of start_quarn."""
    p, t0 = started
    code = p.wait()
    with open(os.path.join(work, name + ".log")) as f:
        return code, f.read(), time.time() - t0


def assignment_lines(nef, counts, a, structures):
    """Command lines of an assignment run: reference shifts before the
    macro, the lists and their expected peaks (the NOESY ones from the
    bundle when structures), shiftassign, and the NOESY lists and all
    expected-peak lists written with atom names."""
    lines = [f'read nef {nef} take="nef_molecular_system nef_chemical_shift_list" info=none',
             "write prot deposited info=none", "read prot deposited reference info=none"]
    if structures:
        lines.append("read ang bundle info=none")
    backbone = peak_list_lines(counts)
    reads = [x for x in backbone if x.startswith("read")]
    exps = [x for x in backbone if x.startswith("peaks")]
    lines += [x + " info=none" for x in reads]
    lines += [f"read peaks {n}.peaks append info=none" for n in NOESY]
    lines += exps + [f"peaks expected name={n} append {a.expected}" for n in NOESY]
    lines += [f"shiftassign eval {a.options}", 'assigncs eval atoms="N H CA CB C"']
    for k in range(1, 4):
        lines += [f'peaks select selection="** list={k + 6}" info=none',
                  f"write peaks out{k}.peaks names short info=none"]
    all_lists = [x.split()[2][len("name="):] for x in exps] + NOESY
    for k, n in enumerate(all_lists, len(all_lists) + 1):
        lines += [f"peaks expcopy name={n} list=exp_{n} info=none",
                  f'peaks select selection="** list={k}" info=none',
                  f"write peaks exp_{n}.peaks names short info=none"]
    return lines


def evaluate(work, d, out, label, run_acc, floors, failures):
    """Prints the figures of the run in work; floors None: report only."""
    listed = set()
    for name in os.listdir(work):
        if name.endswith(".truth"):
            with open(os.path.join(work, name)) as f:
                for line in f:
                    listed.update((int(t.split(":")[0]), t.split(":")[1]) for t in line.split()[1:] if t != "-")
    expected = set()
    for name in os.listdir(work):
        if name.startswith("exp_") and name.endswith(".peaks"):
            for ass in peak_atoms(os.path.join(work, name)).values():
                for x in ass:
                    expected.update(x)
    prot = os.path.join(work, "asn.prot")
    if not os.path.exists(prot):
        failures.append(f"{label}: no asn.prot")
        return
    # The deposited shifts as quarn wrote them count as correct throughout,
    # or the atoms of the NEF file and of the prot files are not matched.
    own, _ = classify(d.entries, d.pairs, d.atoms, prot_shifts(os.path.join(work, "deposited.prot")), listed,
                      expected, run_acc)
    if any(c[1] or c[2] for c in own.values()):
        failures.append(f"{label}: the deposited shifts written by quarn do not all count as correct")
    result, _ = classify(d.entries, d.pairs, d.atoms, prot_shifts(prot), listed, expected, run_acc)
    print(f"{label}: shifts against the deposited ones (atoms: correct / wrong / unassigned)")

    def line(cls, c):
        n = max(sum(c), 1)
        print(f"  {cls:21s} {sum(c):4d}: {100 * c[0] / n:5.1f} % / {100 * c[1] / n:5.1f} % / {100 * c[2] / n:5.1f} %")
        return c[0] / n, c[1] / n

    for cls in sorted(result):
        line(cls, result[cls])
    total = lambda *cs: [sum(result.get(c, [0, 0, 0])[k] for c in cs) for k in range(3)]  # noqa: E731
    aliphatic = line("1H aliphatic with HA", total("1H alpha", "1H aliphatic"))
    line("side-chain 1H", total("1H alpha", "1H aliphatic", "1H aromatic", "1H exchangeable"))
    line("side-chain 13C", total("13C aliphatic", "13C aromatic", "13C carbonyl"))
    backbone = result.get("backbone", [0, 0, 1])
    bb = backbone[0] / max(sum(backbone), 1)
    ref, wide, per_peak = noesy_figures(work, d.names, d.library, d.refs_wide)
    share = lambda c, k: 100 * c[k] / max(c[0], 1)  # noqa: E731
    print(f"  NOESY cross peaks with a reference pair {ref[0]}: same pair {share(ref, 1):.1f} %, only other pairs "
          f"{share(ref, 2):.1f} %, unassigned {share(ref, 3):.1f} %; the pair among the expected peaks "
          f"{share(ref, 4):.1f} %")
    print(f"  NOESY cross peaks with a deposited compatible pair {wide[0]}: such a pair {share(wide, 1):.1f} %, "
          f"only other pairs {share(wide, 2):.1f} %, unassigned {share(wide, 3):.1f} %; such a pair among the "
          f"expected peaks {share(wide, 4):.1f} %; assignments per assigned NOESY peak {per_peak:.2f}")
    if "assigned frequencies found" in out:
        failures.append(f"{label}: the reference shifts were taken as assigned")
    # eval judges the kept search's whole assignment (asn-K.prot); asn.prot
    # holds the part of it that the other searches support.
    m = re.findall(r"ALL: REFERENCES\(2\):\d+.*?MATCH:(\d+)", out)
    kept = re.search(r"Assignment of search (\d+):", out)
    if not m or not kept:
        failures.append(f"{label}: no eval line or no kept search")
    else:
        whole = os.path.join(work, f"asn-{kept.group(1)}.prot")
        _, near = classify(d.entries, d.pairs, d.atoms, prot_shifts(whole), listed, expected, run_acc)
        if int(m[-1]) != near:
            failures.append(f"{label}: eval MATCH {m[-1]} over the backbone atoms, {near} within the run's "
                            f"accuracies in {os.path.basename(whole)}")
    if floors is None:
        return
    if aliphatic[0] < floors[0] or aliphatic[1] > MOST_WRONG:
        failures.append(f"{label}: aliphatic 1H {100 * aliphatic[0]:.1f} % correct, {100 * aliphatic[1]:.1f} % wrong "
                        f"(floors {100 * floors[0]:.0f} % and {100 * MOST_WRONG:.0f} %)")
    if bb < floors[1]:
        failures.append(f"{label}: backbone {100 * bb:.1f} % correct (floor {100 * floors[1]:.0f} %)")
    if ref[1] < floors[2] * ref[0]:
        failures.append(f"{label}: reference pairs found {ref[1]} of {ref[0]} (floor {100 * floors[2]:.0f} %)")


def main(argv):
    ap = argparse.ArgumentParser(usage=__doc__.replace("%", "%%"))
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--structures", type=int, default=10)
    ap.add_argument("--keep", type=int, default=5)
    ap.add_argument("--steps", type=int, default=10000)
    ap.add_argument("--nproc", type=int, default=4)
    ap.add_argument("--options", default="")
    ap.add_argument("--expected", default="")
    ap.add_argument("--generic", action="store_true")
    ap.add_argument("--floors", default="0.70,0.90,0.50")
    ap.add_argument("--workdir")
    a = ap.parse_args(argv[1:])
    quarn, lib = os.path.abspath(a.quarn), os.path.abspath(a.lib)
    files = real_files(os.path.abspath(a.data), "2l9r", "2l9r.nef")
    if files is None:
        return 1
    nef = files[0]
    floors = [float(x) for x in a.floors.split(",")]
    library_path = os.path.join(lib, "standard.lib")
    d = Problem(nef, library_path)
    acc = {k: float(v) for k, v in re.findall(r"acc([HNC])=([0-9.]+)", a.options)}
    run_acc = {k: acc.get(k, v) for k, v in RUN_ACC.items()}
    failures = []
    base = a.workdir or tempfile.mkdtemp(prefix="assign-noesy-")
    try:
        os.makedirs(base, exist_ok=True)
        runs = [("structure", True)] + ([("generic", False)] if a.generic else [])
        prepared = {}
        for label, _ in runs:
            work = os.path.join(base, label)
            os.makedirs(os.path.join(work, "reference"), exist_ok=True)
            shutil.copy(nef, os.path.join(work, "2l9r.nef"))
            counts = make_lists(nef, work, seed=1, noise=0.25, tolerance=(0.03, 0.4, 0.4), side_chains=True)
            noesy_lists(nef, library_path, work)
            subprocess.run([sys.executable, os.path.join(TOOLS, "nef_noesy_to_xeasy.py"), nef, library_path,
                            os.path.join(work, "reference"), "--assign", "--tolerance", "0.03,0.4"],
                           check=True, stdout=subprocess.DEVNULL)
            prepared[label] = (work, counts)
        d.refs_wide, _ = reference_peaks(nef, d.library, [os.path.join(base, "structure", n + ".peaks") for n in NOESY])
        started = {}
        if a.generic:  # the generic chain needs no bundle: it runs meanwhile
            work, counts = prepared["generic"]
            started["generic"] = start_quarn(quarn, lib, work, assignment_lines("2l9r.nef", counts, a, False),
                                             "csrun")
        work = prepared["structure"][0]
        code, out, seconds = finish_quarn(start_quarn(quarn, lib, work, [
            "echo := off", f"nproc = {a.nproc}",
            'read nef 2l9r.nef skip="nef_rdc_restraint_list nef_nmr_spectrum" info=none',
            # The depositors' upper limits, as the bundle was measured with
            # (the file's lower limits are all 1.8 A).
            'distances delete "** lol" info=none',
            f"calc structures={a.structures} keep={a.keep} steps={a.steps} name=bundle"], "bundle"), work, "bundle")
        if code != 0 or not os.path.exists(os.path.join(work, "bundle.ang")):
            failures.append(f"bundle calculation ended with status {code}")
            print(out[-3000:])
        else:
            print(f"bundle: {a.structures} conformers, best {a.keep}, {a.steps} steps: {seconds:.0f} s")
            started["structure"] = start_quarn(quarn, lib, work, assignment_lines("2l9r.nef", prepared["structure"][1],
                                                                                  a, True), "csrun")
        for label, structures in runs:
            if label not in started:
                continue
            work = prepared[label][0]
            code, out, seconds = finish_quarn(started[label], work, "csrun")
            print(f"{label}: shiftassign eval {a.options} (expected NOESY peaks {a.expected or 'by default'}"
                  f"{', from the bundle' if structures else ', generic chain'}): {seconds:.0f} s")
            if code != 0:
                failures.append(f"{label}: quarn ended with status {code}")
                print(out[-3000:])
                continue
            for m in re.finditer(r"(\d+) expected peaks created for peak list \"(\w+)\"", out):
                if m.group(2) in NOESY:
                    print(f"  expected peaks {m.group(2)}: {m.group(1)}")
            evaluate(work, d, out, label, run_acc, floors if structures else None, failures)
    finally:
        if not a.workdir:
            shutil.rmtree(base, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("2l9r NOESY assignment: %s" % ("FAILED" if failures else "floors met"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
