#!/usr/bin/env python3
"""Whole-file reading of the CASD-NMR targets 2l9r, 2lci and 2ln3.

Usage: nef_casd_check.py QUARN LIBDIR DATADIR

Each NEF file (data/real/<id>/<id>.nef) is read whole with "read nef" in
error mode: its NOESY frames carry the exporter's experiment types
('13C NOESY-HSQC', '15N NOESY-HSQC'), and its RDC frames name tensor
residues that the sequence lacks. Checked against a count of the file's
loops made here:

  - the reading ends without error, without a bad line and without a
    format-version warning;
  - the peak entries per list (2l9r 168, 3098, 950; 2lci 209, 7125, 2125;
    2ln3 150, 4680, 1529) and the rows of the sequence, shift, distance
    (a row with both limits twice: upper and lower limit), dihedral and RDC
    loops;
  - the spectrum type of each list, found here from the axis codes and the
    transfer loop (15N: N15NOESY; 13C: C13AROMNOESY when the median 13C
    position is above 100 ppm, else C13NOESY), one report line per frame;
  - the stored positions of every peak: H1 the proton without the one-bond
    transfer, H2 the proton on the heavy atom, then the heavy atom;
  - the tensor residues added: the numbers the RDC frames name, after
    linker residues on the free numbers below them (at most 20), and the
    residue count that follows.

Exit status 0 when everything agrees, 1 otherwise.
"""
import os
import re
import statistics
import sys
import tempfile

from quarn_tools import report, run_quarn, script_args

TARGETS = {"2l9r": (168, 3098, 950), "2lci": (209, 7125, 2125), "2ln3": (150, 4680, 1529)}


def frames(path):
    """[(category, frame name, {tag: value}, {loop category: (tags, rows)})]."""
    out = []
    lines = open(path).read().splitlines()
    i = 0
    cat, name, items, loops = None, None, {}, {}
    while i < len(lines):
        s = lines[i].strip()
        if s.startswith("save_") and s != "save_":
            name, cat, items, loops = s[5:], None, {}, {}
        elif s == "save_":
            out.append((cat, name, items, loops))
        elif s == "loop_":
            tags = []
            i += 1
            while lines[i].strip().startswith("_"):
                lc, tag = lines[i].strip()[1:].split(".", 1)
                tags.append(tag)
                i += 1
            rows = []
            while lines[i].strip() != "stop_":
                if lines[i].strip():
                    rows.append(lines[i].split())
                i += 1
            loops[lc] = (tags, rows)
        elif s.startswith("_"):
            tag, _, value = s[1:].partition(" ")
            c, t = tag.split(".", 1)
            cat = cat or c
            items[t] = value.strip().strip("'")
        i += 1
    return out


def expected(path):
    """What reading the file must give, from its loops."""
    e = {"lists": [], "rows": {}, "tensors": []}
    e["both"] = 0
    for cat, name, items, loops in frames(path):
        for lc, (tags, rows) in loops.items():
            e["rows"][lc] = e["rows"].get(lc, 0) + len(rows)
            # A row with a lower limit beside its upper one gives two
            # restraint entries (the lower limit a restraint of its own).
            if lc == "nef_distance_restraint" and "lower_limit" in tags and "upper_limit" in tags:
                lo, up = tags.index("lower_limit"), tags.index("upper_limit")
                e["both"] += sum(1 for r in rows if r[lo] != "." and r[up] != "." and float(r[lo]) > 0.0)
        if cat == "nef_molecular_system":
            tags, rows = loops["nef_sequence"]
            e["last"] = int(rows[-1][tags.index("sequence_code")])
        if cat == "nef_rdc_restraint_list":
            chain = items["tensor_chain_code"]
            e["tensors"].append(("" if chain == "." else chain) + items["tensor_sequence_code"])
        if cat != "nef_nmr_spectrum":
            continue
        tags, rows = loops["nef_spectrum_dimension"]
        axes = {int(r[tags.index("dimension_id")]): r[tags.index("axis_code")] for r in rows}
        ttags, trows = loops["nef_spectrum_dimension_transfer"]
        transfers = [(int(r[0]), int(r[1]), r[ttags.index("transfer_type")]) for r in trows]
        heavy = [d for d, a in axes.items() if a != "1H"][0]
        bonded = [a if b == heavy else b for a, b, t in transfers if t == "onebond" and heavy in (a, b)][0]
        remote = [d for d in axes if d not in (heavy, bonded)][0]
        ptags, prows = loops["nef_peak"]
        col = {d: ptags.index("position_%d" % d) for d in axes}
        peaks = [(float(r[col[remote]]), float(r[col[bonded]]), float(r[col[heavy]])) for r in prows]
        if axes[heavy] == "15N":
            kind, x = "N15NOESY", "N2"
        else:
            aromatic = statistics.median(p[2] for p in peaks) > 100.0
            kind, x = ("C13AROMNOESY" if aromatic else "C13NOESY"), "C2"
        names = {remote: "H1", bonded: "H2", heavy: x}
        fmt = kind + " " + " ".join(names[d] for d in sorted(axes))
        codes = " ".join(axes[d] for d in sorted(axes))
        e["lists"].append((name[len("nef_nmr_spectrum_"):], fmt, codes, peaks))
    # Tensor residues after linkers on the free numbers below them.
    last, linkers, added = e["last"], 0, []
    for t in sorted(set(e["tensors"]), key=lambda t: int(re.sub(r"^\D*", "", t))):
        n = int(re.sub(r"^\D*", "", t))
        linkers += max(0, min(n - last - 1, 20))
        added.append(t)
        last = n
    e["residues"] = e["rows"]["nef_sequence"] + linkers + len(added)
    e["tensor_line"] = "  Tensor residues       : %s (%d linker residues)" % (", ".join(added), linkers)
    return e


def check(quarn, lib, nef, target, work, failures, outputs):
    e = expected(nef)
    counts = tuple(len(p) for _, _, _, p in e["lists"])
    if counts != TARGETS[target]:
        failures.append("%s: the file's peak lists have %s peaks, not %s" % (target, counts, TARGETS[target]))
    run = run_quarn(quarn, lib, work, [
        "read nef %s info=full" % nef,
        'print "RESIDUES ${nr} ${ndco} ${naco} ${nrdc}"',
        "do e 1 npeaks",
        '  print "P ${ipkl(e)} ${ppm(1,e)} ${ppm(2,e)} ${ppm(3,e)}"',
        "end do"])
    out = run.stdout + run.stderr
    outputs.append(out)
    for bad in ("*** ERROR", "Cannot read line", "Unsupported NEF format version"):
        if bad in out:
            failures.append("%s: %r in the output" % (target, bad))
    m = re.search(r"RESIDUES (\d+) (\d+) (\d+) (\d+)", out)
    got = tuple(int(v) for v in m.groups()) if m else None
    want = (e["residues"], e["rows"]["nef_distance_restraint"] + e["both"], e["rows"]["nef_dihedral_restraint"],
            e["rows"]["nef_rdc_restraint"])
    if got != want:
        failures.append("%s: residues and restraints %s, expected %s" % (target, got, want))
    if e["tensor_line"] not in out:
        failures.append("%s: no line %r" % (target, e["tensor_line"]))
    shifts = re.search(r"Chemical shift list 1 : \S+ \((\d+) shifts\)", out)
    if not shifts or int(shifts.group(1)) != e["rows"]["nef_chemical_shift"]:
        failures.append("%s: shifts %s, rows %d" % (target, shifts and shifts.group(1),
                                                    e["rows"]["nef_chemical_shift"]))
    stored = {}
    for line in out.splitlines():
        w = line.split()
        if len(w) == 5 and w[0] == "P":
            stored.setdefault(int(w[1]), []).append(tuple(float(v) for v in w[2:]))
    for k, (name, fmt, codes, peaks) in enumerate(e["lists"], 1):
        line = 'Peak list "%s": type %s taken from the dimensions %s.' % (name, fmt, codes)
        if out.count(line) != 1:
            failures.append("%s: not once the line %r" % (target, line))
        mine = stored.get(k, [])
        if len(mine) != len(peaks):
            failures.append("%s list %d: %d peaks, the file %d" % (target, k, len(mine), len(peaks)))
            continue
        wrong = sum(1 for a, b in zip(mine, peaks) if any(abs(x - y) > 5e-4 * max(1.0, abs(y)) for x, y in zip(a, b)))
        if wrong:
            failures.append("%s list %d: %d peaks with other positions than H1, H2, X of the file" % (target, k, wrong))
        print("%s %s: %s, %d peaks" % (target, name, fmt, len(mine)))


def main(argv):
    args = script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    failures, outputs = [], []
    for target in TARGETS:
        nef = os.path.join(data, "real", target, target + ".nef")
        if not os.path.isfile(nef):
            failures.append("missing data file %s" % nef)
            continue
        with tempfile.TemporaryDirectory() as work:
            check(quarn, lib, nef, target, work, failures, outputs)
    return report(failures, "CASD NEF files read whole: counts, types and positions agree", outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
