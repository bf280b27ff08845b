#!/usr/bin/env python3
"""Automated NOE assignment of the three NOESY lists of the real data set 2l9r.

Usage: assign_2l9r.py QUARN LIBDIR DATADIR

The NEF peak rows of 2l9r carry no assignments; nef_noesy_to_xeasy.py
gives a peak a reference assignment when exactly one proton pair restrained
by the deposited distance list is compatible with it at 0.03 ppm (1H) and
0.4 ppm (13C, 15N). The lists are read with the NEF sequence and shifts,
the assignments are removed ("peaks unassign"; the references stay), and
one cycle without structures is run: "peaks simplecal", "assign",
"peaks calibrate simple", "write upl". Checked from the files alone:

  - the reference pairs of the cross peaks (two different atoms) are
    counted from the lists and must equal the program's "Cross peaks with
    reference assignment";
  - the upl file, read by its #peak/#plist tags, must hold the reference
    pair among the assignments of at least 85 % of these peaks, and this
    count must not be below the program's "compatible" count (which asks
    for the same order of the two atoms);
  - every peak of the upl file is a peak of the lists;
  - every count of the peak statistics (selected, assigned, unassigned,
    diagonal, off-diagonal, unique, the three ranges and the comparison
    with the reference) is counted again from the lists as read and as
    written after the run with atom names;
  - of the cross peaks with a shift-compatible pair that the deposited
    distance list restrains (noe_reference.py), at least 85 % must carry
    such a pair among their assignments; with the H1 positions moved by
    0.25 or 1 ppm (pairs then fit by chance) at most 20 % of the cross
    peaks may have one.

Prints the fractions: with the reference among the assignments, assigned
only elsewhere, unassigned; and the mean number of assignments per
assigned peak. Exit status 0 when everything agrees, 1 otherwise; 1 also
without the data.
"""
import os
import re
import sys
import tempfile

from nef_to_upl import read_library
from noe_reference import reference_peaks, report, upl_peak_assignments
from quarn_tools import nef_to_xeasy, real_data_args, run_quarn

LISTS = ["anoe_final.peaks", "cnoe_final.peaks", "nnoe_final.peaks"]
LEAST = 0.85
CHANCE = 0.2


def atom(text):
    """("A10", "HA") from "HA.A10"."""
    name, res = text.split(".", 1)
    return (res, name)


def references(path):
    """{peak number: frozenset of the two atoms} of the peaks with exactly
    one assignment of two different atoms, and the set of all peak
    numbers."""
    rows, numbers = {}, set()
    last = None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            w = line.split()
            if line[:6].strip():
                last = int(w[0])
                numbers.add(last)
                rows[last] = [] if w[10] == "0" else [(w[10], w[11])]
            elif last is not None:
                rows[last].append((w[0], w[1]))
    refs = {}
    for num, ass in rows.items():
        if len(ass) == 1 and ass[0][0] != ass[0][1]:
            refs[num] = frozenset([atom(ass[0][0]), atom(ass[0][1])])
    return refs, numbers


def assignments(path):
    """{(list, peak): set of frozensets of two atoms (res, atom)} of a upl
    file."""
    return {key: {frozenset([(a[0], a[2]), (b[0], b[2])]) for a, b in pairs}
            for key, pairs in upl_peak_assignments(path).items()}


def peak_rows(path):
    """{peak number: [(atom 1, atom 2)]} of an XEASY list with atom names,
    "0" or "-" for none."""
    rows, last = {}, None
    with open(path) as f:
        for line in f:
            w = line.split()
            if line.startswith("#") or not w:
                continue
            if len(w) >= 11 and w[0].isdigit() and "." in w[1]:
                last = int(w[0])
                at = w.index("e", 4) + 2  # the atoms follow the integration code and 0
                rows.setdefault(last, []).append((w[at], w[at + 1]))
            elif last is not None:
                rows[last].append((w[0], w[1]))
    return rows


def statistics(references, results):
    """The peak statistics of assign, counted from the lists as read (their
    first assignment is the reference) and as written after the run."""
    c = dict.fromkeys(["selected", "assigned", "unassigned", "with diagonal assignment",
                       "with off-diagonal assignment", "with unique assignment",
                       "with short-range assignment    |i-j|<=1", "with medium-range assignment 1<|i-j|<5",
                       "with long-range assignment     |i-j|>=5", "Cross peaks with reference assignment",
                       "with identical reference assignment", "with compatible reference assignment",
                       "with incompatible reference assignment", "with additional reference assignment",
                       "with additional assignment"], 0)
    none = ("0", "-")
    residue = lambda a: int(re.sub(r"\D", "", a.split(".", 1)[1]))
    for ref_path, res_path in zip(references, results):
        refs = peak_rows(ref_path)
        for num, ents in peak_rows(res_path).items():
            c["selected"] += 1
            ref = refs[num][0]
            has = ref[0] not in none and ref[1] not in none
            if has and ref[0] != ref[1]:
                c["Cross peaks with reference assignment"] += 1
            if ents[0][0] in none or ents[0][1] in none:
                c["unassigned"] += 1
                c["with additional reference assignment"] += has
                continue
            c["assigned"] += 1
            if any(a == b for a, b in ents):
                c["with diagonal assignment"] += 1
                continue
            c["with off-diagonal assignment"] += 1
            c["with unique assignment"] += len(ents) == 1
            sep = min(abs(residue(a) - residue(b)) for a, b in ents)
            c["with short-range assignment    |i-j|<=1" if sep <= 1 else "with medium-range assignment 1<|i-j|<5"
              if sep < 5 else "with long-range assignment     |i-j|>=5"] += 1
            if not has:
                c["with additional assignment"] += 1
            elif ref in ents:
                c["with compatible reference assignment"] += 1
                c["with identical reference assignment"] += len(ents) == 1
            else:
                c["with incompatible reference assignment"] += 1
    return c


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    library = read_library(os.path.join(lib, "standard.lib"))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work, "--assign", "--tolerance", "0.03,0.4")
        lines = ['read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef]
        lines += ["read peaks %s %s info=none" % (name, "append" if k else "")
                  for k, name in enumerate(LISTS)]
        lines += ["tolerance := 0.03,0.03,0.4", "peaks unassign info=none", "peaks simplecal dref=3.8 info=none",
                  "assign", "peaks calibrate simple info=none", "write upl cycle1.upl info=none"]
        for k in range(1, len(LISTS) + 1):
            lines += ['peaks select "** list=%d" info=none' % k, "write peaks result-%d names info=none" % k]
        out = run_quarn(quarn, lib, work, lines).stdout
        counts = {m.group(1).strip(): int(m.group(2)) for m in
                  re.finditer(r"^ +(\S.*?\S) +: +(\d+)$", out, re.M)}
        refs, numbers = {}, {}
        for k, name in enumerate(LISTS, 1):
            r, n = references(os.path.join(work, name))
            refs.update({(k, p): pair for p, pair in r.items()})
            numbers[k] = n
        got = assignments(os.path.join(work, "cycle1.upl"))
        tally = statistics([os.path.join(work, name) for name in LISTS],
                           [os.path.join(work, "result-%d.peaks" % k) for k in range(1, len(LISTS) + 1)])
        chance = [reference_peaks(nef, library, [os.path.join(work, name) for name in LISTS], move=move)
                  for move in (0.25, 1.0)]
        deposited, _ = report(nef, os.path.join(lib, "standard.lib"), os.path.join(work, "cycle1.upl"),
                              [os.path.join(work, name) for name in LISTS])
    for key in got:
        if key[1] not in numbers.get(key[0], set()):
            failures.append("upl peak %s not in the lists" % (key,))
    block = out[out.rfind("Peaks:"):]
    stats = {m.group(1): int(m.group(2)) for m in re.finditer(r"^ +(\S[^:\n]*?) *: *(\d+)$", block, re.M)}
    for label, count in tally.items():
        if stats.get(label) != count:
            failures.append("%s: quarn %s, lists %d" % (label, stats.get(label), count))
    with_ref = counts.get("Cross peaks with reference assignment")
    if with_ref != len(refs):
        failures.append("cross peaks with reference: quarn %s, lists %d" % (with_ref, len(refs)))
    found = sum(1 for key, pair in refs.items() if pair in got.get(key, set()))
    elsewhere = sum(1 for key, pair in refs.items() if key in got and pair not in got[key])
    unassigned = len(refs) - found - elsewhere
    compatible = counts.get("with compatible reference assignment", -1)
    if found < compatible:
        failures.append("reference among the assignments: %d, below quarn's compatible %d" % (found, compatible))
    n = max(len(refs), 1)
    if found < LEAST * n:
        failures.append("reference among the assignments for %.3f of the peaks, below %.2f" % (found / n, LEAST))
    for move, (r, cross) in zip((0.25, 1.0), chance):
        if len(r) > CHANCE * cross:
            failures.append("with H1 moved by %.2f ppm %d of %d cross peaks keep a deposited pair" % (move, len(r), cross))
    if deposited < LEAST:
        failures.append("deposited pair among the assignments for %.3f of the cross peaks with one, below %.2f"
                        % (deposited, LEAST))
    per_peak = sum(len(v) for v in got.values()) / max(len(got), 1)
    print("cross peaks with reference %d: found %.3f, assigned only elsewhere %.3f, unassigned %.3f"
          % (len(refs), found / n, elsewhere / n, unassigned / n))
    print("peak statistics recounted from the lists: %s" % ", ".join("%d" % v for v in tally.values()))
    print("assigned peaks in the upl file %d, assignments per peak %.2f; quarn: compatible %d, "
          "identical %d, incompatible %d" % (len(got), per_peak, compatible,
                                             counts.get("with identical reference assignment", -1),
                                             counts.get("with incompatible reference assignment", -1)))
    for f in failures[:20]:
        print(f)
    print("2l9r assignment checks: %s" % ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
