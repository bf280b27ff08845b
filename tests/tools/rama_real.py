#!/usr/bin/env python3
"""Ramachandran statistics and flips of deposited bundles against gemmi.

Usage: rama_real.py QUARN LIBDIR DATADIR

- for 2kpu (20 models), 2l9r and 2ltl (10 each), "angles ramachandran"
  gives the outlier lines and the four percentages computed here from PHI
  and PSI measured by gemmi, classified on the 10-degree region map;
  glycine and the first and last residue are left out, alanine and
  proline count;
- "angles flip" of the rings and carboxyl groups of 2kpu, written with
  "write pdb ... all" and read by gemmi: every atom of a flipped model
  lies on a site of an atom of the same element of the unflipped bundle
  written the same way, the angle changed by 180 degrees exactly in the
  structures that the flip names (within 5 degrees: the deposited
  groups are not exactly symmetric), and nowhere else.
"""
import math
import os
import re
import sys
import tempfile

import gemmi

from quarn_tools import rama_region as region, report, run_quarn, script_args

MARK = {0: "*", 1: "+", 2: ".", 3: " "}
FLIPS = {40: "CD1", 50: "CD1", 52: "CD1", 65: "CD1", 6: "OD1", 8: "OD1"}
FLIP_SEL = "CHI2 40 + CHI2 50 + CHI2 52 + CHI2 65 + CHI2 6 + CHI2 8"


def expected(path):
    """Outlier lines and the four percentages (codes 3, 2, 1, 0)."""
    st = gemmi.read_structure(path)
    counts = [0, 0, 0, 0]
    marks = {}
    for m, model in enumerate(st):
        for chain in model:
            res = list(chain)
            for i in range(1, len(res) - 1):
                r = res[i]
                if r.name == "GLY":
                    continue
                try:
                    phi = math.degrees(gemmi.calculate_dihedral(
                        res[i - 1]["C"][0].pos, r["N"][0].pos, r["CA"][0].pos, r["C"][0].pos))
                    psi = math.degrees(gemmi.calculate_dihedral(
                        r["N"][0].pos, r["CA"][0].pos, r["C"][0].pos, res[i + 1]["N"][0].pos))
                except (IndexError, RuntimeError):
                    continue
                k = region(phi, psi)
                counts[k] += 1
                marks.setdefault((r.seqid.num, r.name), [" "] * len(st))[m] = MARK[k]
    lines = []
    for (num, name), mk in sorted(marks.items()):
        n = sum(1 for c in mk if c in "*+")
        if n:
            lines.append("%-5s%4d%6d  %s" % (name, num, n, "".join(mk).rstrip()))
    total = max(sum(counts), 1)
    return lines, ["%.1f" % (counts[k] * 100.0 / total) for k in (3, 2, 1, 0)]


def reported(out):
    block = out[out.index("Ramachandran plot outliers:"):]
    lines = []
    for line in block.splitlines()[2:]:
        if "Residues in" in line:
            break
        lines.append(line.strip())
    pcs = re.findall(r"regions\s*:\s*([\d.]+) %", block)[:4]
    return lines, pcs


def chi(res, name):
    atoms = ["CA", "CB", "CG", name]
    return math.degrees(gemmi.calculate_dihedral(*[res[a][0].pos for a in atoms]))


def check_flips(before, after, out):
    errors = []
    named = {}
    for num, s in re.findall(r"CHI2\s+\S+\s+(\d+) flipped in structure (\d+)\.", out):
        named.setdefault(int(num), set()).add(int(s))
    if not named:
        errors.append("no flip reported")
    a, b = gemmi.read_structure(before), gemmi.read_structure(after)
    for m, (ma, mb) in enumerate(zip(a, b), start=1):
        for ra, rb in zip(ma[0], mb[0]):
            for y in rb:
                near = min(y.pos.dist(x.pos) for x in ra if x.element == y.element)
                if near > 0.02:
                    errors.append("model %d %s %d %s moved %.3f A" % (m, ra.name, ra.seqid.num, y.name, near))
            num = ra.seqid.num
            if num in FLIPS:
                d = (chi(rb, FLIPS[num]) - chi(ra, FLIPS[num])) % 360.0
                # deposited groups are not exactly symmetric: within 5 degrees
                turned = abs(d - 180.0) < 5.0
                if turned != (m in named.get(num, set())) or not (turned or min(d, 360 - d) < 0.5):
                    errors.append("model %d residue %d: angle changed by %.1f" % (m, num, d))
    return errors[:20]


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    sets = [("2kpu", "2kpu.pdb"), ("2l9r", "2l9r-reference.pdb"), ("2ltl", "2ltl-reference.pdb")]
    failures, outputs = [], []
    for entry, name in sets:
        path = os.path.join(data, "real", entry, name)
        if not os.path.isfile(path):
            print("no data set %s (missing %s)" % (entry, path))
            return 1
        with tempfile.TemporaryDirectory() as work:
            lines = ["read pdb %s new" % path, 'angles ramachandran selection="PHI PSI"']
            if entry == "2kpu":
                lines += ["write pdb plain.pdb all", "info := full",
                          'angles flip selection="%s"' % FLIP_SEL, "info := normal",
                          "write pdb flipped.pdb all"]
            p = run_quarn(quarn, lib, work, lines)
            out = p.stdout
            outputs.append(out)
            if p.returncode != 0 or "ERROR" in out:
                failures.append("%s: the run failed" % entry)
                continue
            want_lines, want_pcs = expected(path)
            got_lines, got_pcs = reported(out)
            if got_lines != want_lines:
                failures.append("%s outliers %s, gemmi %s" % (entry, got_lines, want_lines))
            if got_pcs != want_pcs:
                failures.append("%s percentages %s, gemmi %s" % (entry, got_pcs, want_pcs))
            if entry == "2kpu":
                failures += check_flips(os.path.join(work, "plain.pdb"),
                                        os.path.join(work, "flipped.pdb"), out)
    return report(failures, "Ramachandran statistics and flips agree with gemmi.", outputs)


if __name__ == "__main__":
    sys.exit(main())
