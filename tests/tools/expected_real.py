#!/usr/bin/env python3
"""Expected peaks and the column-order search on the real data sets.

Usage: expected_real.py QUARN LIBDIR DATADIR

2kpu (NEF file, then the 20 models of the PDB file):
  - a type "H1:H_AMI ~5.0 H2:H_AMI" with structures=-1 and skipdiagonal
    gives as many expected peaks as there are ordered pairs of N-bound
    protons within 5.0 A in all 20 models (numpy on the PDB file; protons
    of residue 1 other than those the library knows are left out);
  - N15HSQC copied with shifts=prot: every known position equals the NEF
    shift of its atom, and the peaks with both positions known are the
    bonded (H, N) pairs with both shifts in the NEF file.
2l9r: the nnoe list written in its NEF column order (15N, indirect 1H,
acquired 1H) under a header naming only N15NOESY is read: the program
prints "Optimal column order: N2 H1 H2" and the positions of every peak,
dimension by dimension, equal those of the same list read with the full
header.
2l9r: N15NOESY expected peaks of the generic chain copied with their
shifts: every intra-residue HN-HA and sequential HA(i-1)-HN(i) peak with
all positions known has a measured nnoe peak within 0.03 ppm in both
proton dimensions and 0.3 ppm in 15N.
Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def run(quarn, lib, cwd, lines):
    env = dict(os.environ, QUARNLIB=lib)
    p = subprocess.run([quarn], input="\n".join(lines) + "\nquit\n", capture_output=True,
                       text=True, cwd=cwd, env=env, timeout=600)
    return p.stdout + p.stderr


def models(pdb):
    """Per model: {(residue number, atom name): xyz}, and the element of each atom."""
    out, cur, elem = [], {}, {}
    for line in open(pdb):
        if line.startswith("MODEL"):
            cur = {}
        elif line.startswith("ATOM"):
            key = (int(line[22:26]), line[12:16].strip())
            cur[key] = np.array([float(line[30:38]), float(line[38:46]), float(line[46:54])])
            elem[key] = line[76:78].strip() or line[12:16].strip()[0]
        elif line.startswith("ENDMDL"):
            out.append(cur)
    if cur and not out:
        out.append(cur)
    return out, elem


def nef_shifts(path):
    """{(sequence code, atom name): value} of the first shift list."""
    shifts, tags, in_shift, in_loop = {}, [], False, False
    for line in open(path):
        s = line.strip()
        if s.startswith("save_nef_chemical_shift_list"):
            in_shift = True
        elif s == "save_" and in_shift and shifts:
            break
        if not in_shift:
            continue
        if s.startswith("_nef_chemical_shift."):
            tags.append(s.split(".")[1])
            in_loop = True
        elif s == "stop_":
            in_loop = False
        elif in_loop and s and not s.startswith("_") and not s.startswith("loop_"):
            w = s.split()
            if len(w) == len(tags):
                row = dict(zip(tags, w))
                shifts[(int(row["sequence_code"]), row["atom_name"])] = float(row["value"])
    return shifts


def listing(text, list_marker):
    """Peak lines of a "peaks select ... info=full" listing after the marker."""
    part = text.split(list_marker, 1)[1]
    rows = []
    for line in part.splitlines():
        m = re.match(r"^\s+(\d+)((?:\s+-?\d+\.\d{3})+)\s+(-?\d\.\d+E[+-]\d+)\s*(.*)$", line)
        if m:
            rows.append((int(m.group(1)), [float(v) for v in m.group(2).split()], m.group(4)))
        elif "selected." in line:
            break
    return rows


def nef_values(shifts, res, name):
    """NEF shifts that may belong to a library atom: its own name, or the
    stem of a numbered proton with x, y or % (HD21 -> HD2x, HD2y, HD2%)."""
    names = [name]
    if name[-1].isdigit():
        names += [name[:-1] + c for c in "xy%"]
    return [shifts[(res, n)] for n in names if (res, n) in shifts]


def seqno(text):
    """Residue number of a listed residue ("A12" -> 12)."""
    return int(re.sub(r"^\D+", "", text))


def check_2kpu(quarn, lib, data, work, fails):
    pdb = os.path.join(data, "real", "2kpu", "2kpu.pdb")
    nef = os.path.join(data, "real", "2kpu", "2kpu.nef")
    with open(os.path.join(work, "t.lib"), "w") as f:
        f.write("SPECTRUM HNPAIR H1 H2\n 1.000 H1:H_AMI ~5.0 H2:H_AMI\n")
    out = run(quarn, lib, work, [
        "append lib t.lib", "read nef %s" % nef, "read pdb %s unknown=skip" % pdb,
        "peaks expected name=hp type=HNPAIR structures=-1 skipdiagonal",
        "peaks expected name=hsqc type=N15HSQC",
        "peaks expcopy name=hsqc list=hsqc.peaks shifts=prot",
        'print "LISTING"',
        'peaks select selection="list=${npkl}" info=full'])
    ms, elem = models(pdb)
    first = ms[0]
    nitrogens = [k for k in first if elem[k] == "N"]
    protons = []
    for k in first:
        if elem[k] != "H" or (k[0] == 1 and k[1] in ("H1", "H2", "H3")):
            continue
        if any(np.linalg.norm(first[k] - first[n]) < 1.2 for n in nitrogens if n[0] == k[0]):
            protons.append(k)
    xyz = np.array([[m[k] for k in protons] for m in ms])
    d = np.linalg.norm(xyz[:, :, None, :] - xyz[:, None, :, :], axis=3)
    within = np.all(d <= 5.0, axis=0)
    np.fill_diagonal(within, False)
    pairs = int(within.sum())
    m = re.search(r"(\d+) expected peaks created for peak list \"hp\"", out)
    got = int(m.group(1)) if m else -1
    print("2kpu: N-bound protons %d, pairs within 5.0 A in all models %d, program %d"
          % (len(protons), pairs, got))
    if got != pairs:
        fails.append("2kpu pair count")
    shifts = nef_shifts(nef)
    rows = listing(out, "LISTING")
    both = 0
    for number, pos, atoms in rows:
        w = atoms.split()
        if len(w) < 6:
            fails.append("2kpu hsqc peak %d without atoms" % number)
            continue
        known = 0
        for k, (name, res) in enumerate([(w[0], seqno(w[2])), (w[3], seqno(w[5]))]):
            ref = nef_values(shifts, res, name)
            if pos[k] < 900.0:
                known += 1
                if not any(abs(pos[k] - v) <= 0.0005 for v in ref):
                    fails.append("2kpu hsqc peak %d dimension %d: %s against %s"
                                 % (number, k + 1, pos[k], ref))
        both += known == 2
    expected = 0
    for k in protons:
        n = [x for x in nitrogens if x[0] == k[0] and np.linalg.norm(first[k] - first[x]) < 1.2]
        expected += bool(n) and bool(nef_values(shifts, *k)) and bool(nef_values(shifts, *n[0]))
    print("2kpu: hsqc peaks %d, with both shifts %d, bonded pairs with both shifts %d"
          % (len(rows), both, expected))
    if both != expected:
        fails.append("2kpu hsqc pairs with shifts")


def check_2l9r(quarn, lib, data, work, fails):
    nef = os.path.join(data, "real", "2l9r", "2l9r.nef")
    subprocess.run([sys.executable, os.path.join(HERE, "nef_noesy_to_xeasy.py"), nef,
                    os.path.join(lib, "standard.lib"), work], check=True, capture_output=True)
    src = os.path.join(work, "nnoe_final.peaks")
    with open(src) as f, open(os.path.join(work, "cycled.peaks"), "w") as g:
        for line in f:
            if line.startswith("#SPECTRUM"):
                g.write("#SPECTRUM N15NOESY\n")
                continue
            if line.startswith("#"):
                g.write(line)
                continue
            w = line.split()
            h1, h2, x = w[1], w[2], w[3]
            g.write("%6s %8s %8s %8s %s\n" % (w[0], x, h1, h2, " ".join(w[4:])))
    with open(os.path.join(work, "cmp.qrn"), "w") as g:
        g.write("do i 1 $npeaks/2\n  j=$i+$npeaks/2\n"
                "  print \"P ${ppm(1,$i)} ${ppm(2,$i)} ${ppm(3,$i)} "
                "${ppm(1,$j)} ${ppm(2,$j)} ${ppm(3,$j)}\"\nend do\n")
    out = run(quarn, lib, work, [
        'read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef,
        "read peaks nnoe_final.peaks info=none",
        "read peaks cycled.peaks append", "cmp"])
    if "Optimal column order: N2 H1 H2" not in out:
        fails.append("2l9r optimal column order")
    rows = [line.split()[1:] for line in out.splitlines() if line.strip().startswith("P ")]
    same = sum(1 for r in rows if len(r) == 6 and r[:3] == r[3:])
    print("2l9r: %d peaks, %d with equal positions in every dimension" % (len(rows), same))
    if not rows or same != len(rows):
        fails.append("2l9r positions after reordering")


def check_2l9r_noesy(quarn, lib, data, work, fails):
    """Intra-residue HN-HA and sequential HA(i-1)-HN(i) expected peaks of the
    generic chain, with their shifts, against the measured 15N NOESY list."""
    nef = os.path.join(data, "real", "2l9r", "2l9r.nef")
    with open(os.path.join(work, "exp.qrn"), "w") as g:
        g.write("do i $first $npeaks\n"
                "  print \"E ${ppm(1,$i)} ${ppm(2,$i)} ${ppm(3,$i)} "
                "${anam(ipa(1,$i))} ${iar(ipa(1,$i))} ${anam(ipa(2,$i))} ${iar(ipa(2,$i))}\"\n"
                "end do\n")
    out = run(quarn, lib, work, [
        'read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef,
        "read peaks nnoe_final.peaks info=none",
        "first=$npeaks+1",
        "peaks expected name=nnoe type=N15NOESY info=none",
        "peaks expcopy name=nnoe list=exp.peaks shifts=prot info=none",
        "exp"])
    measured = []
    for line in open(os.path.join(work, "nnoe_final.peaks")):
        w = line.split()
        if line.startswith("#") or len(w) < 4:
            continue
        measured.append([float(w[1]), float(w[2]), float(w[3])])
    measured = np.array(measured)
    found = {"intra": [0, 0], "sequential": [0, 0]}
    for line in out.splitlines():
        w = line.split()
        if not w or w[0] != "E" or len(w) != 8:
            continue
        pos = [float(v) for v in w[1:4]]
        a1, r1, a2, r2 = w[4], int(w[5]), w[6], int(w[7])
        if a1 != "HA" or a2 != "H" or max(pos) > 900.0:
            continue
        kind = "intra" if r1 == r2 else "sequential" if r1 == r2 - 1 else None
        if kind is None:
            continue
        found[kind][1] += 1
        d = np.abs(measured - np.array(pos))
        found[kind][0] += bool(np.any((d[:, 0] <= 0.03) & (d[:, 1] <= 0.03) & (d[:, 2] <= 0.3)))
    print("2l9r: intra HN-HA %d of %d, sequential HA(i-1)-HN(i) %d of %d with a measured peak"
          % (found["intra"][0], found["intra"][1], found["sequential"][0], found["sequential"][1]))
    for kind, (hit, total) in found.items():
        if total == 0 or hit != total:
            fails.append("2l9r %s peaks" % kind)


def main(argv):
    quarn, lib, data = argv[1:4]
    if not (os.path.exists(os.path.join(data, "real", "2kpu", "2kpu.pdb"))
            and os.path.exists(os.path.join(data, "real", "2l9r", "2l9r.nef"))):
        return 1
    fails = []
    with tempfile.TemporaryDirectory() as work:
        check_2kpu(quarn, lib, data, work, fails)
        check_2l9r(quarn, lib, data, work, fails)
        check_2l9r_noesy(quarn, lib, data, work, fails)
    for f in fails[:20]:
        print("FAIL:", f)
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
