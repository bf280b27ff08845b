#!/usr/bin/python3
"""Peaks picked in the synthetic 3D 15N-NOESY-HSQC of 2kpu (optional data)
and assigned at once from the deposited shifts, against the truth table:

- the list in memory after "spectrum pick global" is assigned as the same
  list written and read back is: assign finds possibilities (no error) and
  the two runs assign the same number of peaks within 2 %;
- the written NEF file, read here with gemmi: of the assigned peaks that
  lie within one grid step of a true peak in every dimension, at least
  90 % carry that peak's residues in both proton dimensions, and of those
  at least 95 % its atoms (first two letters of the name, "Q" read as "H",
  so that HB2, HBx and QB are one).

Usage: pick_assign_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the spectra
are missing)."""
import csv
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
import ucsf_tools  # noqa: E402
from quarn_tools import optional_data  # noqa: E402


def nef_peaks(path):
    """Peak id -> (positions, [(residue, atom) of dimensions 1 and 3, ...])."""
    doc = gemmi.cif.read(path)
    for block in doc:
        for item in block:
            if item.frame is None:
                continue
            for sub in item.frame:
                loop = sub.loop
                if loop is None or loop.tags[0] != "_nef_peak.index_id":
                    continue
                tags = [t.split(".", 1)[1] for t in loop.tags]
                peaks = {}
                for i in range(loop.length()):
                    r = dict(zip(tags, (loop.val(i, j) for j in range(loop.width()))))
                    pos = [float(r["position_%d" % k]) for k in (1, 2, 3)]
                    entry = peaks.setdefault(int(r["peak_id"]), (pos, []))
                    if r["sequence_code_1"] not in (".", "?") and r["sequence_code_3"] not in (".", "?"):
                        entry[1].append(((int(r["sequence_code_1"]), r["atom_name_1"]),
                                         (int(r["sequence_code_3"]), r["atom_name_3"])))
                return peaks
    return {}


def short(name):
    return name[:2].replace("Q", "H")


def main(argv):
    args = quarn_tools.script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    nef = os.path.join(data, "real/2kpu/2kpu.nef")
    spectrum = optional_data("synthetic/2kpu/noesy_hsqc.ucsf")
    table = optional_data("synthetic/2kpu/noesy_hsqc_peaks.csv")
    if spectrum is None or table is None:
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lines = ["read nef %s" % nef, "distances delete",
                 'read spectrum %s type=ucsf format="N15NOESY H1 N2 H2"' % spectrum,
                 "spectrum pick global contourdim=H1,H2 sigcut=2e4", "write peaks picked.peaks",
                 "peaks simplecal dref=3.8", "assign probability=0.3", "write nef memory.nef",
                 "read peaks picked.peaks", "peaks simplecal dref=3.8", "assign probability=0.3"]
        run = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        if run.returncode != 0 or "ERROR" in run.stdout:
            print(run.stdout[-3000:])
            return 1
        counts = [int(n) for n in re.findall(r"^ +assigned +: +(\d+)$", run.stdout, re.M)]
        if len(counts) != 2:
            print(run.stdout[-3000:])
            return 1
        memory, reread = counts
        print("assigned peaks: %d from the list in memory, %d from the list read back" % (memory, reread))
        if reread == 0 or abs(memory - reread) > 0.02 * reread:
            failures.append("the picked list in memory is assigned unlike the list read back")
        peaks = nef_peaks(os.path.join(work, "memory.nef"))
    h, _ = ucsf_tools.read_header(spectrum)
    step = np.array([a["sw"] / a["mhz"] / a["points"] for a in h["axes"]])
    rows = list(csv.DictReader(open(table)))
    truth = np.array([[float(r["ppm%d" % k]) for k in (1, 2, 3)] for r in rows])
    near = residues = atoms = 0
    for pos, assignments in peaks.values():
        if not assignments:
            continue
        d = np.max(np.abs(truth - np.array(pos)) / step, axis=1)
        j = int(d.argmin())
        if d[j] > 1.0:
            continue
        near += 1
        true = [(int(n), a) for n, a in re.findall(r"(\d+)([A-Za-z0-9]+)", rows[j]["assignment"])]
        same = [a for a in assignments if [a[0][0], a[1][0]] == [t[0] for t in true]]
        residues += bool(same)
        atoms += any(all(short(x[1]) == short(t[1]) for x, t in zip(a, true)) for a in same)
    print("assigned peaks near a true peak: %d, with its residues %d, and its atoms %d" % (near, residues, atoms))
    if near < 100 or residues < 0.9 * near or atoms < 0.95 * residues:
        failures.append("too few picked peaks carry the assignment of their true peak")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
