#!/usr/bin/env python3
"""Real-data check of the evaluation reports of assigncs on 2kpu.

usage: assigncs_eval_2kpu.py QUARN LIBDIR DATADIR

synth_peaks.py makes the N15HSQC, HNCA and HNCACB lists of the deposited
2kpu shifts (no noise). quarn reads the deposited shifts as reference before
init, deposited model 1 as the current structure, then init eval and
initdata; after init the deposited shifts are read again as the working
list and "assigncs freqassign" assigns from them. The script checks:

- eval: in "ALL: REFERENCES(2):R NOEXPECTEDPEAKS:X ... MATCH:M", R - X and M
  equal the number of referenced atoms among the atoms that the printpeaks
  listing names (all given shifts agree with the reference);
- a second run with the H and N shifts of residues 10 and 30 exchanged in
  the working list: M falls by the number of those atoms whose shift
  changes by more than the accuracy of its nucleus; the backbone and
  side-chain marks of "eval display" equal the marks derived from the
  written .prot file (the assigned frequencies) and the reference; the
  ruler puts the number text of residue 10 in the column of residue 10;
- analyze: in the PEAKLISTS table "#Measured" is each list's size and
  "#Expected" its expected-peak count, the ALL row their sums;
- analyze writepdb: test.pdb reads in gemmi with the atoms and coordinates
  of "write pdb", B 4.00 for the referenced atoms of the listing and 2.00
  for atoms without a coh;
- projection lists=n15hsqc,hnca dimensions=1+2,1+2: the matched count
  equals a one-to-one matching within the tolerances computed here, up to
  the HSQC peaks that have more than one candidate (overlapping peaks);
  dimensions=1+2,1+3 gives the atom-type message;
- analyze atominfo after a short search on noisy lists (numpy seed 3, noise
  half the tolerance, 5 % of the peaks removed, 5 % artefacts) and
  loadsaved: for every atom, columns 6 and 7 and the degeneracy mark equal
  the share of its expected peaks that hold a peak and of those whose peak
  carries another expected peak, counted from the atomassign listing.
Exits 1 when the data set is missing.
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import prot_shifts, real_data_args, report, run_quarn  # noqa: E402
from synth_peaks import make_lists, peak_list_lines  # noqa: E402

TYPES = ["N15HSQC", "HNCA", "HNCACB"]
ACC = {"H": 0.03, "N": 0.4, "C": 0.4}  # accuracies of init
TOL = {"H": 0.02, "N": 0.2, "C": 0.2}  # tolerances of the synthetic lists
BACKBONE = {"N", "H", "C", "CA", "HA", "HA2", "HA3", "QA"}
SWAP = (10, 30)
NAME = re.compile(r"(\S+?)\((\S+) (\S+)\)")


def resnum(text):
    return int(re.sub(r"[^0-9-]", "", text))


def read_prot(path):
    """{(atom, residue number): shift} of a prot file."""
    return {(a, r): v for (r, a), v in prot_shifts(path).items()}


def write_swapped(source, target):
    """The list with the H and N shifts of the SWAP residues exchanged."""
    shifts = read_prot(source)
    with open(source) as f, open(target, "w") as out:
        for line in f:
            p = line.split()
            if len(p) >= 5 and not line.startswith("#") and p[3] in ("H", "N") and resnum(p[4]) in SWAP:
                other = SWAP[1] if resnum(p[4]) == SWAP[0] else SWAP[0]
                v = shifts.get((p[3], other))
                if v is not None:
                    line = line.replace(p[1], f"{v:.3f}", 1)
            out.write(line)


def listed_atoms(out):
    """(atom, residue number) of every coh that the printpeaks listing names,
    and the residue number texts."""
    atoms, texts = set(), {}
    for line in out.splitlines():
        if re.search(r"\)\s+\d\.\d\d", line):
            for name, _, num in NAME.findall(line):
                atoms.add((name, resnum(num)))
                texts[resnum(num)] = num
    return atoms, texts


def summary(out):
    m = re.search(r"ALL: REFERENCES\(2\):(\d+)(?: NOEXPECTEDPEAKS:(\d+))?.*MATCH:(\d+)", out)
    return (int(m.group(1)), int(m.group(2) or 0), int(m.group(3))) if m else None


def mark_lines(out):
    """The ruler, backbone and side-chain lines of the residue map of
    agreement, blocks joined (the "[" removed)."""
    lines = out.splitlines()
    start = next(i for i, l in enumerate(lines) if "sc: no reference(*)" in l)
    ruler, bb, sc, first_ruler = "", "", "", None
    i = start + 2
    while i + 2 < len(lines) and lines[i].strip().startswith("["):
        r = lines[i].strip()
        if first_ruler is None:
            first_ruler = r
        bb += lines[i + 1].strip()[1:].ljust(80)[:80]
        sc += lines[i + 2].strip()[1:].ljust(80)[:80]
        i += 3
    return first_ruler, bb.rstrip(), sc.rstrip()


def derived_marks(listed, ref, prot, nres):
    """Backbone and side-chain marks from the assigned shifts and the reference."""
    bb, sc = "", ""
    for r in range(1, nres + 1):
        nb = ns = b = s = 0
        for (name, res) in listed:
            if res != r or (name, res) not in ref:
                continue
            ok = (name, res) in prot and abs(prot[(name, res)] - ref[(name, res)]) <= ACC[name[0] if name[0] in ACC else "H"]
            if name in BACKBONE:
                nb += 1
                b += ok
            else:
                ns += 1
                s += ok
        bb += ("." if nb > 0 else "*") if b == 0 else ("_" if b == nb else "-")
        if ns == 0:
            sc += "*"
        elif s == ns:
            sc += "|"
        else:
            sc += "'" if s == 1 else "!" if s > 1 else " "
    return bb, sc


def peaklists(out):
    """(#Expected, #Measured) of the table rows (with the evaluation columns)."""
    row = re.compile(r"^\s*(\S+)\s+(\d+)\s+\d+\s+\d+\s+\d+ \(\s*[\d.]+%\)\s+\d+ \(\s*[\d.]+%\)"
                     r"\s+(\d+)\s+\d+ \(")
    rows = {}
    for line in out.splitlines():
        m = row.match(line)
        if m:
            rows[m.group(1)] = (int(m.group(2)), int(m.group(3)))
    return rows


def read_peaks(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            p = line.split()
            rows.append(tuple(float(x) for x in p[1:4]))
    return rows


def projection_matching(hsqc, hnca):
    """Largest one-to-one matching of the HSQC peaks and the (H, N) points of
    the HNCA within the HSQC tolerances; the HSQC peaks with more than one
    candidate."""
    points = sorted({(round(h, 3), round(n, 3)) for h, n, _ in hnca})
    cand = [[j for j, (h2, n2) in enumerate(points)
             if abs(h - h2) <= TOL["H"] + 1e-9 and abs(n - n2) <= TOL["N"] + 1e-9] for h, n, *_ in hsqc]
    owner = {}

    def augment(i, seen):
        for j in cand[i]:
            if j in seen:
                continue
            seen.add(j)
            if j not in owner or augment(owner[j], seen):
                owner[j] = i
                return True
        return False

    matched = sum(1 for i in range(len(hsqc)) if augment(i, set()))
    return matched, sum(1 for c in cand if len(c) > 1)


def atom_table_failures(out):
    """Columns 6, 7 and mark 4 of the atominfo lines against the expected
    peaks of each atom in the atomassign listing."""
    lines = out.splitlines()
    start = next((i for i, l in enumerate(lines) if "EXPECTED PEAK ASSIGNMENT" in l), None)
    if start is None:
        return ["no atomassign listing"]
    peaks, atom, order = {}, None, []
    for l in lines[start + 3:]:
        t = l.strip()
        m = re.match(r"^(\S+): (.*?\))(?: (\d+))?$", t)
        if m and atom is not None:
            peaks[atom].append((m.group(1), m.group(2), m.group(3)))
        elif re.match(r"^\S+\s+\S+\s+\S+$", t):
            atom = len(order) + 1
            order.append(t)
            peaks[atom] = []
        else:
            break
    users = {}
    for plist in peaks.values():
        for name, expected, peak in plist:
            if peak:
                users.setdefault((name, peak), set()).add(expected)
    row = re.compile(r"^\s*:\s*(\d+) .{23}\s*\S+\s*\S+ (.)  .\|.\|.\|(.).\|\s*(\d+)\s+(\d+)")
    failures, seen = [], 0
    for l in lines:
        m = row.match(l)
        if not m or int(m.group(1)) not in peaks:
            continue
        seen += 1
        plist = peaks[int(m.group(1))]
        held = [p for p in plist if p[2]] if m.group(2) != "-" else []
        shared = [p for p in held if len(users[(p[0], p[2])]) > 1]
        g = 100.0 * len(shared) / len(held) if held else 0.0
        want = (int(100.0 * len(held) / len(plist)) if plist else 0, int(g),
                "*" if held and g >= 100.0 else "+" if held and g > 50.0 else " ")
        got = (int(m.group(4)), int(m.group(5)), m.group(3))
        if want != got:
            failures.append(f"atom {m.group(1)}: columns 6, 7, mark 4 {got}, the listing gives {want}")
    if seen != len(peaks) or not seen:
        failures.append(f"{seen} atominfo lines for {len(peaks)} atoms of the listing")
    return failures[:5] + ([f"... {len(failures) - 5} more"] if len(failures) > 5 else [])


def searched_table(quarn, lib, nef, work):
    """The output of analyze atominfo atomassign after a short search on
    noisy lists and loadsaved."""
    counts = make_lists(nef, work, types=["N15HSQC", "HNCO", "HNCA", "HNCACB", "CBCA(CO)NH"],
                        seed=3, noise=0.5, remove=0.05, artefacts=0.05, side_chains=True,
                        tolerance=(TOL["H"], TOL["N"], TOL["C"]))
    lines = [f"read nef {nef}", "write prot ref.prot", "read prot ref.prot reference"]
    lines += peak_list_lines(counts)
    lines += ["assigncs init eval seed=3 population=10 accH=0.045 accN=0.6 accC=0.6 swp=1.5",
              "assigncs initdata", "assigncs localopt localit=2000"]
    lines += [f"assigncs evolopt temp=1.0 localit=2000 stage={k}" for k in range(1, 7)]
    lines += ["assigncs loadsaved", "assigncs analyze atominfo atomassign"]
    proc = run_quarn(quarn, lib, work, lines)
    return proc.stdout + proc.stderr


def run(quarn, lib, work, nef, pdb, counts, working):
    lines = [f"read nef {nef}", "read prot ref.prot reference", f"read pdb {pdb} unknown=skip"]
    lines += peak_list_lines(counts)
    lines += ["assigncs init eval", "assigncs initdata", f"read prot {working}", "assigncs freqassign",
              "assigncs printpeaks", "assigncs write prot", "assigncs eval display",
              "assigncs analyze writepdb", "write pdb model1.pdb",
              "assigncs projection lists=n15hsqc,hnca dimensions=1+2,1+2",
              "assigncs projection lists=n15hsqc,hnca dimensions=1+2,1+3"]
    # Typed lines, not a macro: the last projection is an error on purpose,
    # which in a macro would leave the run before it; piped, it makes the
    # exit status 1.
    proc = run_quarn(quarn, lib, work, lines, macro=False)
    return proc, proc.stdout + proc.stderr


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    import gemmi
    failures, outputs = [], []
    with tempfile.TemporaryDirectory() as work:
        counts = make_lists(nef, work, types=TYPES, tolerance=(TOL["H"], TOL["N"], TOL["C"]))
        run_quarn(quarn, lib, work, [f"read nef {nef}", "write prot ref.prot"])
        ref = read_prot(os.path.join(work, "ref.prot"))
        write_swapped(os.path.join(work, "ref.prot"), os.path.join(work, "swapped.prot"))

        proc, out = run(quarn, lib, work, nef, pdb, counts, "ref.prot")
        outputs.append(out)
        if proc.returncode != 1:
            failures.append(f"quarn ended with status {proc.returncode}, not 1 (the planted error)")
        listed, texts = listed_atoms(out)
        referenced = {a for a in listed if a in ref}
        s = summary(out)
        if s is None:
            failures.append("no summary line")
        else:
            r, x, m = s
            if r - x != len(referenced) or m != len(referenced):
                failures.append(f"REFERENCES {r} - NOEXPECTEDPEAKS {x} and MATCH {m}, "
                                f"expected {len(referenced)} referenced cohs")
        # PEAKLISTS
        created = {m.group(2): int(m.group(1)) for m in
                   re.finditer(r"(\d+) expected peaks created for peak list \"(\w+)\"", out)}
        rows = peaklists(out)
        names = {"N15HSQC": "n15hsqc", "HNCA": "hnca", "HNCACB": "hncacb"}
        for kind, name in names.items():
            want = (created.get(name), counts[kind])
            if rows.get(name) != want:
                failures.append(f"PEAKLISTS row {name}: {rows.get(name)}, expected (#Expected, #Measured) {want}")
        if rows.get("ALL") != (sum(created.values()), sum(counts.values())):
            failures.append(f"PEAKLISTS row ALL: {rows.get('ALL')}")
        # test.pdb against write pdb
        try:
            test = gemmi.read_structure(os.path.join(work, "test.pdb"))
            model = gemmi.read_structure(os.path.join(work, "model1.pdb"))
            got = {(r.seqid.num, a.name): (a.pos, a.b_iso) for ch in test[0] for r in ch for a in r}
            want = {(r.seqid.num, a.name): a.pos for ch in model[0] for r in ch for a in r}
            if set(got) != set(want):
                failures.append(f"test.pdb has {len(got)} atoms, write pdb {len(want)}")
            far = [k for k in got if k in want and got[k][0].dist(want[k]) > 0.0015]
            if far:
                failures.append(f"{len(far)} atoms of test.pdb off their coordinates, e.g. {far[:3]}")
            wrong_b = [k for k, (_, b) in got.items()
                       if (k[1], k[0]) in referenced and b != 4.0
                       or (k[1], k[0]) not in listed and b != 2.0]
            if wrong_b:
                failures.append(f"{len(wrong_b)} atoms with a wrong B value, e.g. {wrong_b[:3]}")
        except (RuntimeError, ValueError, OSError) as e:
            failures.append(f"test.pdb: {e}")
        # projection
        m = re.search(r"n15hsqc  - hnca\s*: (\d+) ", out)
        best, overlapping = projection_matching(read_peaks(os.path.join(work, "n15hsqc.peaks")),
                                                read_peaks(os.path.join(work, "hnca.peaks")))
        if m is None:
            failures.append("no projection line")
        elif abs(int(m.group(1)) - best) > overlapping:
            failures.append(f"projection matched {m.group(1)}, one-to-one matching {best} "
                            f"({overlapping} overlapping peaks)")
        if "Dimensions for projection must have the same atom type hnca" not in out:
            failures.append("no atom-type message for dimensions=1+2,1+3")

        # the H and N shifts of two residues exchanged
        shutil.copy(os.path.join(work, "asn.prot"), os.path.join(work, "first.prot"))
        proc, out2 = run(quarn, lib, work, nef, pdb, counts, "swapped.prot")
        outputs.append(out2)
        s2 = summary(out2)
        changed = sum(1 for a in referenced if a[1] in SWAP and a[0] in ("H", "N")
                      and abs(ref[a] - ref[(a[0], SWAP[1] if a[1] == SWAP[0] else SWAP[0])]) > ACC[a[0]])
        if s is None or s2 is None or s2[2] != s[2] - changed:
            failures.append(f"MATCH after the exchange {s2 and s2[2]}, expected {s and s[2]} - {changed}")
        ruler, bb, sc = mark_lines(out2)
        nres = int(re.search(r"Sequence\s*:\s*(\d+) residues", out2).group(1))
        want_bb, want_sc = derived_marks(listed, ref, read_prot(os.path.join(work, "asn.prot")), nres)
        if bb != want_bb.rstrip():
            failures.append(f"backbone marks\n  {bb}\n  expected\n  {want_bb}")
        if sc != want_sc.rstrip():
            failures.append(f"side-chain marks\n  {sc}\n  expected\n  {want_sc}")
        text = texts.get(10, "10")
        if ruler is None or ruler.find(text) != 10:
            failures.append(f"ruler {ruler!r}: {text} not in the column of residue 10")
    with tempfile.TemporaryDirectory() as work:
        out3 = searched_table(quarn, lib, nef, work)
        outputs.append(out3)
        failures += atom_table_failures(out3)
    ok = (f"OK: {len(referenced)} referenced cohs of {len(listed)}, MATCH {s and s[2]} -> {s2 and s2[2]}; "
          f"projection {m and m.group(1)} of {best} ({overlapping} overlapping)")
    return report(failures, ok, outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
