#!/usr/bin/env python3
"""Real-data check of the result actions of assigncs on 2kpu.

usage: assigncs_results_2kpu.py QUARN LIBDIR DATADIR

synth_peaks.py makes the six triple-resonance lists of the deposited 2kpu
shifts, complete, with Gaussian noise of a quarter of the accuracy of
assigncs init (H 0.03, N and C 0.4 ppm, also the lists' tolerances), and a
seventh list (a second HNCO) that is read last and gets no expected peaks.
quarn reads the deposited shifts as reference before init, makes the
expected peaks of the six lists, runs init, reads the deposited shifts again
as working list (initdata takes them as given frequencies) and runs
initdata. The script parses the listings (expected peaks named by atom
labels) and checks them against its own counts in the peak-list files:
- checklists listpeaks: for every expected peak whose atom tuple is a peak
  of the script's truth table, the box printed is the given shift plus and
  minus the list tolerance, and the count printed is the number of peaks of
  the list inside it;
- printpeaks: the letter E (with its count), M or ? of every such expected
  peak is the script's answer for the box of the reference shifts plus and
  minus the accuracy;
- freqassign reference, assignlist, and the lists written with atom names:
  every peak that is the only one of its list inside the tolerance box of
  its true atoms, when these atoms form an expected peak, carries the true
  atoms (among others when expected peaks outside the truth table share
  the box); the number of entries of a list is
  the sum over its peaks of max(1, expected peaks assigned to it); the
  seventh list is written unchanged and unassigned;
- write ass info prot writes asn.txt, asn_info.txt and asn.prot; read assign
  and write ass outname=b give b.txt equal to asn.txt; asn_info.txt has one
  57-character line per coh; asn.prot read back gives the frequencies of
  the assigned atoms.
Exits 1 when the data set is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import real_data_args, report, run_quarn  # noqa: E402
from synth_peaks import FILE_NAMES, make_lists, peak_list_lines, read_shifts  # noqa: E402

TYPES = ["N15HSQC", "HNCO", "HNCA", "HN(CO)CA", "HNCACB", "CBCA(CO)NH"]
ACC = {"H": 0.03, "N": 0.4, "C": 0.4}
SLACK = 0.0015  # printed boxes have three decimals
LABEL = re.compile(r"(\w+)\((\w+) [A-Z]?(\d+)\)")


def read_list(path):
    """(nuclei, {peak number: positions}, [(number, positions, atoms)]) of an
    XEASY list; atoms are the names written by "write peaks ... names"."""
    nuc, peaks, entries = [], {}, []
    with open(path) as f:
        for line in f:
            if line.startswith("#SPECTRUM"):
                nuc = [n[0] for n in line.split()[2:]]
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            k = len(nuc)
            pos = [float(x) for x in w[1:1 + k]]
            peaks[int(w[0])] = pos
            entries.append((int(w[0]), pos, w[-k - 2:-2] if "#MAP" in line else w[-k:]))
    return nuc, peaks, entries


def inside(peaks, box):
    """Peak numbers inside the box, and whether one lies within SLACK of an edge."""
    found, edge = [], False
    for n, p in peaks.items():
        if all(lo - SLACK <= x <= hi + SLACK for x, (lo, hi) in zip(p, box)):
            if all(lo + SLACK < x < hi - SLACK for x, (lo, hi) in zip(p, box)):
                found.append(n)
            else:
                edge = True
    return found, edge


def label_atoms(label):
    return [(int(r), a) for a, _, r in LABEL.findall(label)]


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    shifts, _ = read_shifts(nef)
    with tempfile.TemporaryDirectory() as work:
        make_lists(nef, work, types=["HNCO"], seed=2, noise=0.25, tolerance=(0.03, 0.4, 0.4))
        os.rename(os.path.join(work, "hnco.peaks"), os.path.join(work, "extra.peaks"))
        counts = make_lists(nef, work, types=TYPES, noise=0.25, tolerance=(0.03, 0.4, 0.4))
        names = [FILE_NAMES[k] for k in counts]
        lists = {n: read_list(os.path.join(work, n + ".peaks")) for n in names}
        truth = {}
        for n in names:
            with open(os.path.join(work, n + ".truth")) as f:
                for line in f:
                    w = line.split()
                    truth.setdefault(n, {})[int(w[0])] = tuple((int(t.split(":")[0]), t.split(":")[1])
                                                               for t in w[1:])
        run_quarn(quarn, lib, work, [f"read nef {nef}", "write prot ref.prot"])
        lines = [f"read nef {nef}", "read prot ref.prot reference"] + peak_list_lines(counts)
        lines += ["read peaks extra.peaks append", "assigncs init", "read prot ref.prot",
                  "assigncs initdata", 'print "CHECKLISTS"', "assigncs checklists listpeaks",
                  'print "PRINTPEAKS"', "assigncs printpeaks atoms=*", 'print "FREQASSIGN"',
                  "assigncs freqassign reference", "assigncs assignlist"]
        for k in range(1, len(names) + 2):
            lines += [f'peaks select selection="** list={k}"', f"write peaks out{k}.peaks names"]
        lines += ["assigncs write ass info prot", "assigncs read assign", "assigncs write ass outname=b",
                  "read prot asn.prot", 'print "ASNPROT $nshifts"']
        proc = run_quarn(quarn, lib, work, lines)
        out = proc.stdout + proc.stderr
        written = {k: read_list(os.path.join(work, f"out{k}.peaks"))
                   for k in range(1, len(names) + 2) if os.path.isfile(os.path.join(work, f"out{k}.peaks"))}
        files = {}
        for f in ("asn.txt", "b.txt", "asn_info.txt", "asn.prot"):
            p = os.path.join(work, f)
            files[f] = open(p).read() if os.path.isfile(p) else None
        extra = read_list(os.path.join(work, "extra.peaks"))
    if proc.returncode != 0:
        failures.append(f"quarn ended with status {proc.returncode}")
    used = {n: set(t.values()) for n, t in truth.items()}
    part = lambda a, b: out.split(a, 1)[1].split(b, 1)[0] if a in out and b in out else ""  # noqa: E731

    # checklists listpeaks.
    checked = 0
    expected = {}
    for m in re.finditer(r"^\s*(\w+): (.*?) ((?:\[\S+-\S+\] ?)+)(No match|\d+)\s*$",
                         part("CHECKLISTS", "PRINTPEAKS"), re.M):
        name, atoms = m.group(1), tuple(label_atoms(m.group(2)))
        expected.setdefault(name, set()).add(atoms)
        if name not in lists or atoms not in used[name]:
            continue
        nuc, peaks, _ = lists[name]
        box = [(shifts[a] - ACC[x], shifts[a] + ACC[x]) for a, x in zip(atoms, nuc)]
        shown = [tuple(float(v) for v in b.split("-", 1)) if not b.startswith("-") else None
                 for b in re.findall(r"\[(\S+?-\S+?)\]", m.group(3))]
        for (lo, hi), s in zip(box, shown):
            if s is None or abs(s[0] - lo) > SLACK or abs(s[1] - hi) > SLACK:
                failures.append(f"checklists {name} {m.group(2)}: box {s}, expected ({lo:.3f}, {hi:.3f})")
        found, edge = inside(peaks, box)
        count = 0 if m.group(4) == "No match" else int(m.group(4))
        if not edge and count != len(found):
            failures.append(f"checklists {name} {m.group(2)}: {count} peaks, script {len(found)}")
        checked += 1
    if checked < 500:
        failures.append(f"checklists: only {checked} expected peaks checked")

    # printpeaks.
    letters, current = 0, None
    for line in part("PRINTPEAKS", "FREQASSIGN").splitlines():
        w = line.strip()
        if w in lists:
            current = w
            continue
        m = re.match(r"^(.*?) \d+\.\d\d\s+([EM?])(\d*)$", w)
        if not m or current is None:
            continue
        atoms = tuple(label_atoms(m.group(1)))
        if atoms not in used[current]:
            continue
        nuc, peaks, _ = lists[current]
        if not all(a in shifts for a in atoms):
            want = "?"
        else:
            found, edge = inside(peaks, [(shifts[a] - ACC[x], shifts[a] + ACC[x]) for a, x in zip(atoms, nuc)])
            if edge:
                continue
            want = f"E{len(found) if len(found) <= 9 else '*'}" if found else "M"
        if m.group(2) + m.group(3) != want:
            failures.append(f"printpeaks {current} {m.group(1)}: {m.group(2)}{m.group(3)}, script {want}")
        letters += 1
    if letters < 500:
        failures.append(f"printpeaks: only {letters} expected peaks checked")

    # freqassign reference, assignlist and the written lists.
    unique, other = 0, 0
    for k, name in enumerate(names, 1):
        if k not in written:
            failures.append(f"list {k} ({name}) not written")
            continue
        nuc, peaks, _ = lists[name]
        _, _, entries = written[k]
        by_peak = {}
        for n, _, atoms in entries:
            by_peak.setdefault(n, []).append(tuple(atoms))
        assigned = {n: [a for a in v if "-" not in a] for n, v in by_peak.items()}
        if sorted(by_peak) != sorted(peaks):
            failures.append(f"{name}: written peaks differ from the list")
        if len(entries) != sum(max(1, len(assigned.get(n, []))) for n in peaks):
            failures.append(f"{name}: {len(entries)} entries, not the sum of max(1, assignments)")
        for n, atoms in truth[name].items():
            if atoms not in expected.get(name, ()):
                continue
            box = [(shifts[a] - ACC[x], shifts[a] + ACC[x]) for a, x in zip(atoms, nuc)]
            found, edge = inside(peaks, box)
            if found != [n] or edge:
                other += 1
                continue
            want = tuple(f"{a}.A{r}" for r, a in atoms)
            if want not in assigned.get(n, []):
                failures.append(f"{name} peak {n}: assigned {assigned.get(n)}, truth {want}")
            unique += 1
    seventh = written.get(len(names) + 1)
    if seventh is None:
        failures.append("seventh list not written")
    else:
        if seventh[1] != extra[1] or any(set(a) != {"-"} for _, _, a in seventh[2]):
            failures.append("the seventh list changed")

    # Files.
    if files["asn.txt"] is None or files["asn.txt"] != files["b.txt"]:
        failures.append("b.txt differs from asn.txt")
    cohs = re.search(r"Read information for (\d+) atoms", out)
    info = (files["asn_info.txt"] or "").splitlines()
    if not cohs or len(info) != int(cohs.group(1)) or any(len(line) != 57 for line in info):
        failures.append("asn_info.txt: not one 57-character line per coh")
    n = re.search(r"ASNPROT (\d+)", out)
    present = [w for w in (line.split() for line in (files["asn.prot"] or "").splitlines())
               if len(w) >= 5 and float(w[1]) != 999.0]
    if not n or int(n.group(1)) != len(present) or not present:
        failures.append(f"asn.prot read back: {n.group(1) if n else None} shifts, file {len(present)}")
    for line in (files["asn.prot"] or "").splitlines():
        w = line.split()
        if len(w) >= 5 and float(w[1]) != 999.0:
            r = int(re.sub(r"\D", "", w[4]))
            ref = shifts.get((r, w[3]))
            if ref is not None and abs(float(w[1]) - ref) > 4 * ACC[w[3][0]]:
                failures.append(f"asn.prot {w[3]} {w[4]}: {w[1]}, deposited {ref}")
                break
    if "ERROR" in out:
        failures.append("an error was reported")
    return report(failures, f"OK: checklists {checked}, printpeaks {letters}, {unique} peaks unique "
                  f"in their box assigned to their atoms ({other} others)", [out])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
