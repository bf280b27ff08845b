#!/usr/bin/python3
"""Checks the calibration constant of "atoms calibrate" with numpy.

From model 1 of a deposited bundle the script writes an XEASY NOESY peak
list with one assigned peak per pair of hydrogens closer than 5 A (the
N-terminal H1, H2, H3 left out), volume
C * d^-6 with a known C, and a few outliers (volumes 100 times too large or
too small). quarn reads the sequence from the bundle, reads the peaks and
runs "atoms calibrate selection=H*"; the constant (program function
calconst) must equal the script's own window search, written out from its
description, to 1e-6 relative. The search: the values sorted ascending;
windows i..j (j - i >= n div 2, both stepping by n div 200 + 1) give
C = ((j-i+1) * dref / sum v^e)^6 with e = -1/6 in single precision; the
window whose mean distance (v/C)^e over the values within upl_values
(2.4..5.5) is closest to dref = 3.4, with at least half of the values in
that range, wins.

usage: calibrate_check.py QUARN LIBDIR BUNDLE.pdb
Exit status 0 on success, 1 on a failed check or a missing
input.
"""
import os
import re
import subprocess
import sys
import tempfile

import gemmi
import numpy as np

C_TRUE = 2.0e8
DREF = 3.4
LOW, HIGH = 2.4, 5.5


def fail(msg):
    print("FAILED:", msg)
    sys.exit(1)


def window_search(values):
    v = np.sort(values)
    n = len(v)
    e = float(np.float32(-1.0) / np.float32(6.0))
    step, half = n // 200 + 1, n // 2
    powered = v ** e
    best, constant = -1.0, None
    for i in range(1, n + 1, step):
        for j in range(i + half, n + 1, step):
            c = ((j - i + 1) * DREF / powered[i - 1:j].sum()) ** 6
            d = (v / c) ** e
            inside = (d >= LOW) & (d <= HIGH)
            nin = int(inside.sum())
            mean = d[inside].sum() / max(nin, 1)
            if nin >= half and abs(mean - DREF) < abs(best - DREF):
                best, constant = mean, c
    return constant


def main():
    quarn, lib, bundle = sys.argv[1:4]
    if not os.path.exists(bundle):
        print("skipped: no input", bundle)
        sys.exit(1)
    bundle = os.path.abspath(bundle)
    model = gemmi.read_structure(bundle)[0]
    protons = [(res.seqid.num, atom.name, np.array(atom.pos.tolist()))
               for chain in model for res in chain for atom in res
               if atom.element.name == "H" and atom.name not in ("H1", "H2", "H3")]
    lines = ["# Number of dimensions 2", "#SPECTRUM NOESY H1 H2"]
    volumes = []
    rng = np.random.default_rng(7)
    for a in range(len(protons)):
        for b in range(a + 1, len(protons)):
            d = float(np.linalg.norm(protons[a][2] - protons[b][2]))
            if d >= 5.0:
                continue
            vol = C_TRUE * d ** -6
            if rng.random() < 0.01:
                vol *= 100.0 if rng.random() < 0.5 else 0.01
            text = f"{vol:.6E}"
            volumes.append(float(text))
            k = len(volumes)
            lines.append(f"{k:7d}    4.000    8.000 1 U   {text}  0.000E+00 e 0  "
                         f"{protons[a][1]}.{protons[a][0]}  {protons[b][1]}.{protons[b][0]}")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "noe.peaks"), "w") as f:
            f.write("\n".join(lines) + "\n")
        commands = (f"read pdb {bundle} unknown=skip\nread peaks noe.peaks\n"
                    "atoms calibrate selection=H*\nprint \"calconst= $calconst\"\nquit\n")
        run = subprocess.run([quarn], input=commands, text=True, capture_output=True, cwd=work,
                             env=dict(os.environ, QUARNLIB=lib), timeout=600)
    m = re.search(r"calconst= (\S+)", run.stdout)
    r = re.search(r"read, (\d+) peaks", run.stdout)
    if not m or not r:
        fail("no constant:\n" + run.stdout[-3000:] + run.stderr[-2000:])
    if int(r.group(1)) != len(volumes):
        fail(f"{r.group(1)} peaks read, {len(volumes)} written")
    got = float(m.group(1))
    want = window_search(np.array(volumes))
    print(f"calibrate: {len(volumes)} peaks, constant {got:.9E}, script {want:.9E}, true {C_TRUE:.3E}")
    if abs(got / want - 1.0) > 1e-6:
        fail("constants differ")


if __name__ == "__main__":
    main()
