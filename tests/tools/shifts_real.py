#!/usr/bin/env python3
"""Real-data checks of the shifts command against counts and scans
computed here from the NEF files and the library's shift statistics.

usage: shifts_real.py QUARN LIBDIR DATADIR

2kpu: the referencing offset of the CA shifts (the scan of the offset
action redone here on the library's CSTABLE), the offset after adding
0.50 ppm to every CA shift, the completeness of the backbone N, H, CA, C
shifts, and the convergence test of the H-N pairs (pair count, zero noise,
same seed gives the same plot file).
2l9r: consolidation against a reference list in which 10 backbone atoms
are moved (H by 0.1 ppm, heavy atoms by 1.0 ppm): exactly 10 "Different",
the others "Identical", and list 1 keeps its values.
Exits 1 when a data set is missing.
"""
import math
import os
import re
import subprocess
import sys
import tempfile

BACKBONE = ("N", "H", "CA", "C")
SIMPLE = ("N", "H", "CA", "C", "HA", "CB")


def run(quarn, lib, cwd, commands):
    env = dict(os.environ, QUARNLIB=lib)
    p = subprocess.run([quarn], input=commands + "quit\n", capture_output=True, text=True, cwd=cwd,
                       env=env, timeout=600)
    return p.stdout + p.stderr


def nef_shifts(path):
    """(chain, sequence code, residue name, atom name, value) of every shift."""
    rows, tags, in_loop, reading = [], [], False, False
    with open(path) as f:
        for line in f:
            s = line.strip()
            if s == "loop_":
                tags, in_loop, reading = [], True, False
                continue
            if in_loop and s.startswith("_"):
                tags.append(s)
                continue
            if in_loop and tags and tags[0].startswith("_nef_chemical_shift."):
                if s == "stop_":
                    in_loop = False
                    continue
                if not s:
                    continue
                w = s.split()
                d = dict(zip((t.split(".")[1] for t in tags), w))
                rows.append((d["chain_code"], d["sequence_code"], d["residue_name"], d["atom_name"],
                             float(d["value"])))
            elif in_loop and not s.startswith("_"):
                in_loop = False
    return rows


def cstable(lib):
    """(residue, atom) -> (count, mean, sd) from the library's CSTABLE."""
    stats, inside = {}, False
    with open(lib) as f:
        for line in f:
            if line.startswith("CSTABLE"):
                inside = True
                continue
            if inside:
                w = line.split()
                if len(w) != 8:
                    if w and not w[0].isdigit():
                        break
                    continue
                stats[(w[1], w[2])] = (int(w[3]), float(w[4]), float(w[5]))
    return stats


def offset_scan(diffs, sds):
    sd = sum(sds) / len(sds)
    width, step = 50 * sd, sd / 100
    best, off, i = 0.0, 0.0, 0
    while i * step <= width:
        x = i * step
        for c in (-x, x):
            s = sum(math.exp(-0.5 * ((d - c) / e) ** 2) for d, e in zip(diffs, sds))
            if s > best:
                best, off = s, c + 0.0
        i += 1
    return off, sd


def prot_line(n, value, atom, chain, seq):
    return "%4d %8.3f 0.000 %-5s %s%s\n" % (n, value, atom, chain, seq)


failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def check_2kpu(quarn, lib, data, work):
    nef = os.path.join(data, "real", "2kpu", "2kpu.nef")
    shifts = nef_shifts(nef)
    stats = cstable(os.path.join(lib, "standard.lib"))
    read = "read nef %s\n" % nef

    ca = [r for r in shifts if r[3] == "CA"]
    used = [(r[4] - stats[(r[2], "CA")][1], stats[(r[2], "CA")][2]) for r in ca
            if (r[2], "CA") in stats and stats[(r[2], "CA")][0] >= 5]
    off, sd = offset_scan([u[0] for u in used], [u[1] for u in used])
    expected = "Offset %.2f ppm (%d shifts, average standard deviation %.2f ppm)" % (off, len(used), sd)
    out = run(quarn, lib, work, read + "shifts offset selection=CA\n")
    check(expected in out and "Offset -1.06 ppm (92 shifts, average standard deviation 2.15 ppm)" in out,
          "2kpu CA offset: " + expected)

    with open(os.path.join(work, "ca.prot"), "w") as f:
        for n, r in enumerate(ca, 1):
            f.write(prot_line(n, r[4] + 0.5, "CA", r[0], r[1]))
    out = run(quarn, lib, work, read + "read prot ca.prot\nshifts offset selection=CA\n")
    m = re.search(r"Offset (-?\d+\.\d+) ppm", out)
    check(m is not None and abs(float(m.group(1)) - (off + 0.5)) <= 0.02 + 1e-9,
          "2kpu CA offset after +0.50 ppm: %s" % (m.group(1) if m else "none"))

    out = run(quarn, lib, work, read + 'atoms count "N H CA C"\nshifts missing "N H CA C" info=minimal\n')
    total = int(re.search(r"(\d+) out of \d+ atoms selected", out).group(1))
    with_shift = sum(1 for r in shifts if r[3] in BACKBONE)
    expected = "%d missing chemical shifts, completeness %.1f%%." % (
        total - with_shift, 100.0 * with_shift / max(total, 1))
    check(expected in out, "2kpu backbone completeness: " + expected)

    residues = {}
    for r in shifts:
        if r[3] in ("H", "N"):
            residues.setdefault((r[0], r[1]), set()).add(r[3])
    pairs = sum(1 for v in residues.values() if len(v) == 2)
    grf = []
    for k in range(2):
        out = run(quarn, lib, work, read + 'shifts converge selection="H N" info=minimal\n')
        with open(os.path.join(work, "test.grf")) as f:
            grf.append(f.read())
    check("%d shift pairs:" % pairs in out and pairs == 83, "2kpu H-N shift pairs: %d" % pairs)
    check(grf[0] == grf[1] and grf[0].count("#") == pairs, "2kpu converge: same seed, same test.grf")
    out = run(quarn, lib, work, read + 'shifts converge selection="H N" hydrogen=0 hetero=0 info=minimal\n')
    check("0.0 % of shift pairs diverge." in out, "2kpu converge without noise: 0.0 %")


def check_2l9r(quarn, lib, data, work):
    nef = os.path.join(data, "real", "2l9r", "2l9r.nef")
    shifts = [r for r in nef_shifts(nef) if r[3] in SIMPLE and not (r[2] == "GLY" and r[3] == "HA")]
    # Ten backbone atoms spread over the chain are moved in the reference.
    backbone = [i for i, r in enumerate(shifts) if r[3] in BACKBONE]
    moved = set(backbone[k * len(backbone) // 10] for k in range(10))
    with open(os.path.join(work, "orig.prot"), "w") as f, open(os.path.join(work, "ref.prot"), "w") as g:
        for n, r in enumerate(shifts, 1):
            f.write(prot_line(n, r[4], r[3], r[0], r[1]))
            delta = (0.1 if r[3] == "H" else 1.0) if n - 1 in moved else 0.0
            g.write(prot_line(n, r[4] + delta, r[3], r[0], r[1]))
    # Three peak lists share the shift list; the reference list is read into
    # list 1 and the lists' own shifts are read again after it.
    with open(os.path.join(work, "empty.peaks"), "w") as f:
        f.write("# Number of dimensions 2\n#SPECTRUM NOESY H1 H2\n")
    with open(os.path.join(work, "dump.qrn"), "w") as f:
        f.write("do i 1 na\n  if (shift(i,1) < 900) print \"$i $shift(i,1)\"\nend do\n")
    commands = ("read nef %s take=nef_molecular_system,nef_chemical_shift_list\n" % nef +
                "read peaks empty.peaks\nread peaks empty.peaks append\nread peaks empty.peaks append\n"
                "read prot ref.prot reference\nread prot orig.prot\n"
                "print \"BEFORE\"\ndump\nshifts consolidate apply\nprint \"AFTER\"\ndump\n")
    out = run(quarn, lib, work, commands)
    counts = dict((m.group(1).strip(), (int(m.group(2)), int(m.group(3))))
                  for m in re.finditer(r"^\s*(\w[\w-]*)\s*:\s+(\d+)\s+(\d+)$", out, re.M))
    read = re.findall(r'"orig.prot" read, (\d+) chemical shifts', out)
    check(read == [str(len(shifts))], "2l9r reference list read completely (%d shifts)" % len(shifts))
    check(counts.get("Different", (0, -1))[1] == 10, "2l9r Different: %s" % (counts.get("Different"),))
    check(counts.get("Identical", (0, -1))[1] == len(shifts) - 10,
          "2l9r Identical: %s, expected %d" % (counts.get("Identical"), len(shifts) - 10))
    before = out.split("BEFORE", 1)[1].split("AFTER", 1)[0]
    after = out.split("AFTER", 1)[1]
    values = lambda text: sorted(l.split()[0] + " " + l.split()[1] for l in text.splitlines()
                                 if re.match(r"^\s*\d+ -?\d", l))
    check(values(before) == values(after) and len(values(before)) == len(shifts),
          "2l9r list 1 keeps its values after consolidate apply")


def main():
    quarn, lib, data = sys.argv[1:4]
    if not all(os.path.exists(os.path.join(data, "real", d)) for d in ("2kpu", "2l9r")):
        print("real data missing: skipped")
        return 1
    with tempfile.TemporaryDirectory() as work:
        check_2kpu(quarn, lib, data, work)
        check_2l9r(quarn, lib, data, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
