#!/usr/bin/env python3
"""Distances of the assigned atoms of spectrum peaks on the real bundle 2kpu.

Usage: atom_distances_2kpu.py DRIVER LIBDIR PDBFILE

The driver (atom_distances_driver) reads the 20 models of 2kpu.pdb, gives
30 simulated peaks a backbone atom pair each and 5 measured peaks two of
those pairs, and prints the distances of the validation: per simulated
peak the mean distance over the models ("single"), per measured peak with
two pairs the mean over the models of (sum of d^-6)^(-1/6) ("ambiguous").
Here the same averages are computed from the file as gemmi reads it, with
numpy; they must agree within 1e-5 A. The driver also writes the peak set
as the peak test file 2kpu_check.test, which is read here by its layout
(a header of seven I5 fields, 41 characters; per record a "peak" line, a
values line of 207 characters, the neighbour, match-count, match and flag
lines): its counts, distances (F10.5), match lists and flags must be those
of the peak set.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import subprocess
import sys
import tempfile

import gemmi
import numpy as np


def coordinates(structure, rnum, name):
    """One row per model: the position of atom name of residue rnum."""
    rows = []
    for model in structure:
        found = [a.pos for ch in model for r in ch if r.seqid.num == rnum for a in r if a.name == name]
        if len(found) != 1:
            raise KeyError("%d %s" % (rnum, name))
        rows.append([found[0].x, found[0].y, found[0].z])
    return np.array(rows)


def distances(structure, words):
    """Per model the distance of the pair in words (rnum, atom, rnum, atom)."""
    a = coordinates(structure, int(words[0]), words[1])
    b = coordinates(structure, int(words[2]), words[3])
    return np.linalg.norm(a - b, axis=1)


# Start and width of the 22 fields of a values line.
WIDTHS = [10, 10, 10, 12, 12, 12, 10, 10, 10, 10, 10, 10, 10, 4, 4, 4, 5, 5, 4, 4, 10, 10]
STARTS = [sum(WIDTHS[:k]) + k for k in range(len(WIDTHS))]


def field(line, k):
    return line[STARTS[k]:STARTS[k] + WIDTHS[k]]


def check_test_file(lines, printed):
    """Failures of the peak test file against the peak set the driver made:
    25 measured records (20 matched to one simulated record, 5 to two),
    then 30 simulated records."""
    failures = []
    header = lines[0]
    if len(header) != 41 or [int(header[6 * k:6 * k + 5]) for k in range(7)] != [55, 25, 30, 25, 0, 0, 0]:
        failures.append("test file header %r" % header)
        return failures
    single = [float(l.split()[-1]) for l in printed if l.startswith("single")]
    ambiguous = [float(l.split()[-1]) for l in printed if l.startswith("ambiguous")]
    pos = 1
    for i in range(1, 56):
        if lines[pos] != "peak %5d" % i:
            failures.append("record %d: peak line %r" % (i, lines[pos]))
            return failures
        values = lines[pos + 1]
        if len(values) != 207:
            failures.append("record %d: values line of %d characters" % (i, len(values)))
        matches = []
        count = int(lines[pos + 3][10:13])
        nxt = pos + 4
        if count >= 1:
            matches = [int(lines[nxt][5 + 6 * k:11 + 6 * k]) for k in range(count)]
            nxt += 1
        flags = lines[nxt]
        if i <= 20:
            want, want_matches, want_flags = single[i - 1], [25 + i], "TFFT"
        elif i <= 25:
            want, want_matches = ambiguous[i - 21], [25 + 20 + 2 * (i - 20) - 1, 25 + 20 + 2 * (i - 20)]
            want_flags = "TFFT"
        else:
            want, want_matches, want_flags = single[i - 26], [], "FFFT"
        distance = float(field(values, 9))
        if abs(distance - want) > 0.6e-5:
            failures.append("record %d: distance %s, expected %.5f" % (i, field(values, 9), want))
        if matches != want_matches or int(field(values, 19)) != (len(want_matches) if i <= 25 else -999):
            failures.append("record %d: matches %s" % (i, matches))
        if flags != want_flags:
            failures.append("record %d: flags %r" % (i, flags))
        pos = nxt + 1
    if lines[pos:] != [""]:
        failures.append("test file: %d lines after the last record" % (len(lines) - pos - 1))
    return failures


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    driver, lib, pdb = (os.path.abspath(a) for a in argv[1:])
    if not os.path.isfile(pdb):
        print("missing data file %s" % pdb)
        return 1
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([driver, lib, pdb], capture_output=True, text=True, cwd=work)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            print("the driver failed")
            return 1
        with open(os.path.join(work, "2kpu_check.test")) as f:
            test_lines = f.read().split("\n")
    structure = gemmi.read_structure(pdb)
    failures = []
    counts = {"single": 0, "ambiguous": 0}
    for line in run.stdout.splitlines():
        words = line.split()
        if not words or words[0] not in counts:
            continue
        kind, value = words[0], float(words[-1])
        pairs = words[1:-1]
        if kind == "single":
            expected = distances(structure, pairs).mean()
        else:
            r6 = sum(distances(structure, pairs[k:k + 4]) ** -6.0 for k in range(0, len(pairs), 4))
            expected = (r6 ** (-1.0 / 6.0)).mean()
        counts[kind] += 1
        if abs(value - expected) > 1e-5:
            failures.append("%s: quarn %.6f, gemmi %.6f" % (line, value, expected))
    if counts != {"single": 30, "ambiguous": 5}:
        failures.append("driver output: %s" % counts)
    failures += check_test_file(test_lines, run.stdout.splitlines())
    for f in failures:
        print(f)
    print("%d single and %d ambiguous distances checked, %d failures" %
          (counts["single"], counts["ambiguous"], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
