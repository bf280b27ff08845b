#!/usr/bin/env python3
"""Real-data check of the set-up actions of assigncs on 2kpu.

usage: assigncs_2kpu.py QUARN LIBDIR DATADIR

After "read nef", the shift lists hold shifts; after "assigncs init" every
shift of every list is 999.0 (read through the function shift). initdata
reports "Sequence: 96 residues" and, at information level "full", the
residue names ten to a line (1, 11, ..., 91); the names are checked against
the sequence loop of the NEF file. Exits 1 when the data set is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import real_data_args, report, run_quarn  # noqa: E402


def nef_sequence(path):
    """Residue names of the _nef_sequence loop in file order."""
    names, tags, inside = [], [], False
    with open(path) as f:
        for line in f:
            s = line.strip()
            if s == "loop_":
                tags, inside = [], True
                continue
            if inside and s.startswith("_"):
                tags.append(s)
                continue
            if inside and tags and tags[0].startswith("_nef_sequence."):
                if s == "stop_":
                    break
                if s:
                    d = dict(zip((t.split(".")[1] for t in tags), s.split()))
                    names.append(d["residue_name"])
            elif inside:
                inside = False
    return names


def count_loop(tag):
    """Macro lines printing tag, list and atom of every shift below 900."""
    return ["do l 1 max(npkl,1)", "  do i 1 na",
            f'    if (shift(i,l) < 900) print "{tag} $l $i"', "  end do", "end do"]


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lines = [f"read nef {nef}"] + count_loop("BEFORE") + ["assigncs init"] + \
            count_loop("AFTER") + ["assigncs initdata info=full"]
        p = run_quarn(quarn, lib, work, lines)
        out = p.stdout + p.stderr
    before = [l for l in out.splitlines() if l.strip().startswith("BEFORE ")]
    after = [l for l in out.splitlines() if l.strip().startswith("AFTER ")]
    if not before:
        failures.append("no shift was read from the NEF file")
    if after:
        failures.append(f"{len(after)} shifts left after init, first: {after[0].strip()}")
    if not re.search(r"^\s*Sequence: 96 residues\s*$", out, re.M):
        failures.append('no line "Sequence: 96 residues"')
    expected = nef_sequence(nef)
    if len(expected) != 96:
        failures.append(f"NEF sequence holds {len(expected)} residues")
    shown = {}
    for l in out.splitlines():
        m = re.match(r"^\s*(\d+)((?: [A-Z][A-Z0-9+-]*)+)\s*$", l)
        if m:
            shown[int(m.group(1))] = m.group(2).split()
    for start in range(1, 97, 10):
        want = expected[start - 1:start + 9]
        got = shown.get(start)
        if got != want:
            failures.append(f"names from {start}: {got} instead of {want}")
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"OK: {len(before)} shifts cleared by init, 10 name lines of 96 residues")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
