#!/usr/bin/env python3
"""Real-data check of the spectra of assigncs on synthetic 2kpu lists.

usage: assigncs_spectra_2kpu.py QUARN LIBDIR DATADIR

synth_peaks.py makes the N15HSQC, HNCO, HNCA, HN(CO)CA, HNCACB and
CBCA(CO)NH lists of the deposited 2kpu shifts. quarn reads the sequence from
the NEF file and the lists, makes the expected peaks of each list ("peaks
expected"), and runs "assigncs init" and "assigncs initdata". The line
"... peaks copied from peak lists" must give the total of the lists, and each
spectrum summary its list's name, atom types, number of peaks and the
tolerances of its "#TOLERANCE" line. Exits 1 when the data set is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import real_data_args, report, run_quarn  # noqa: E402
from synth_peaks import FILE_NAMES, make_lists, nuclei, peak_list_lines  # noqa: E402


def summaries(out):
    """{name: {field: text}} of the printed spectrum summaries."""
    found, current = {}, None
    for line in out.splitlines():
        s = line.strip()
        m = re.match(r"^Name: (\S*)$", s)
        if m:
            current = found.setdefault(m.group(1), {})
            continue
        m = re.match(r"^(Internal nr|Atom types|Number Peaks|Accuracy):\s*(.*)$", s)
        if m and current is not None:
            current[m.group(1)] = m.group(2)
    return found


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    tolerance = (0.02, 0.2, 0.2)
    with tempfile.TemporaryDirectory() as work:
        counts = make_lists(nef, work, tolerance=tolerance)
        lines = [f"read nef {nef}"]
        lines += peak_list_lines(counts, append_expected=True)
        lines += ["assigncs init", "assigncs initdata"]
        p = run_quarn(quarn, lib, work, lines)
        out = p.stdout + p.stderr
    total = sum(counts.values())
    m = re.search(r"^\s*(\d+) peaks copied from peak lists\s*$", out, re.M)
    if not m:
        failures.append('no line "... peaks copied from peak lists"')
    elif int(m.group(1)) != total:
        failures.append(f"{m.group(1)} peaks copied instead of {total}")
    found = summaries(out)
    tol = {"H": tolerance[0], "N": tolerance[1], "C": tolerance[2]}
    for kind, n in counts.items():
        name = FILE_NAMES[kind]
        s = found.get(name)
        if s is None:
            failures.append(f"no summary of {name}")
            continue
        nuc = nuclei(kind)
        if s.get("Atom types", "").split() != nuc:
            failures.append(f"{name}: atom types {s.get('Atom types')} instead of {nuc}")
        if s.get("Number Peaks") != str(n):
            failures.append(f"{name}: {s.get('Number Peaks')} peaks instead of {n}")
        acc = [float(x) for x in s.get("Accuracy", "").split()]
        want = [tol[x] for x in nuc]
        if len(acc) != len(want) or any(abs(a - w) > 5e-4 for a, w in zip(acc, want)):
            failures.append(f"{name}: accuracy {acc} instead of {want}")
    return report(failures, f"OK: {total} peaks in {len(counts)} spectra", [out])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
