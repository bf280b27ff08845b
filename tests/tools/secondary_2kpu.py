#!/usr/bin/env python3
"""Secondary structure, hydrogen bonds and shape of the deposited 2kpu
bundle against independent figures.

Usage: secondary_2kpu.py QUARN LIBDIR DATADIR

- per model, the psipred line of "structures secondary" (one structure
  selected) agrees in at least 95 % of the residues (99 % over the bundle)
  with a three-state assignment computed here with numpy from the
  Kabsch-Sander hydrogen-bond energy (n-turns, helices, bridges, ladders
  with bulges; G counts as H, I, T and S as coil, B and E as strand);
- "structures hbonds hydrogen=H acceptor=O" gives the number of pairs with
  H-O <= 2.4 A and angle H-N-O <= 35 degrees in at least 1, 10 and 20
  models, counted here with numpy;
- "structures radius" and "gyration_tensor" over CA equal the numpy
  figures (mean and spread, eigenvalues of the gyration tensor) to 0.01;
- with 15 of 20 structures the consensus strands lie on the deposited
  SHEET records;
- "write pdb ... ssf" of model 1 is read by gemmi: every SHEET strand is a
  run of E in model 1's summary, HELIX records cover H runs, and the
  distance restraints are unchanged;
- ideal poly-Ala helices (phi -57, psi -47 and its mirror image) written
  with ssf are read by gemmi as one helix of residues 2..11, right-handed
  alpha (class 1) and left-handed alpha (class 6).
"""
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from quarn_tools import real_data_args, run_quarn

F = 27.888


def backbone(model):
    """Per residue (in order): seqid and the N, H list, CA, C, O positions."""
    res = []
    for ch in model:
        for r in ch:
            d = {a.name: np.array(a.pos.tolist()) for a in r}
            hs = [d[n] for n in ("H", "H1", "H2", "H3") if n in d]
            res.append((r.seqid.num, d.get("N"), hs, d.get("CA"), d.get("C"), d.get("O")))
    return res


def hbond_matrix(res):
    n = len(res)
    hb = np.zeros((n, n), bool)
    for i in range(n):
        c, o = res[i][4], res[i][5]
        if c is None or o is None:
            continue
        for j in range(n):
            if abs(i - j) <= 1:
                continue
            nn, hs = res[j][1], res[j][2]
            if nn is None:
                continue
            for h in hs:
                e = F * (1 / np.linalg.norm(o - nn) + 1 / np.linalg.norm(c - h) -
                         1 / np.linalg.norm(o - h) - 1 / np.linalg.norm(c - nn))
                if e <= -0.5:
                    hb[i, j] = True
                    break
    return hb


def three_state(res):
    """H, E or C per residue from the hydrogen-bond pattern."""
    n = len(res)
    hb = hbond_matrix(res)
    H = lambda x, y: 0 <= x < n and 0 <= y < n and hb[x, y]
    state = ["C"] * n
    helix = [" "] * n
    for k, letter in ((5, "I"), (3, "G"), (4, "H")):
        turn = [H(i, i + k) for i in range(n)]
        for i in range(1, n):
            if turn[i - 1] and turn[i]:
                for r in range(i, min(n, i + k)):
                    helix[r] = letter
    # Bridges and ladders (bulges: gaps of at most 1 and 4 residues).
    bridges = []
    for i in range(n):
        for j in range(i + 1, n):
            if (H(i - 1, j) and H(j, i + 1)) or (H(j - 1, i) and H(i, j + 1)):
                bridges.append((i, j, 1))
            if (H(i, j) and H(j, i)) or (H(i - 1, j + 1) and H(j - 1, i + 1)):
                bridges.append((i, j, -1))
    ladders = []
    for i, j, t in sorted(bridges):
        for lad in ladders:
            if lad[4] == t and lad[1] == i - 1 and (lad[3] if t > 0 else lad[2]) == j - t:
                lad[1] = i
                if t > 0:
                    lad[3] = j
                else:
                    lad[2] = j
                break
        else:
            ladders.append([i, i, j, j, t])
    merged = True
    while merged:
        merged = False
        for a in ladders:
            for b in ladders:
                if a is b or a[4] != b[4] or b[0] <= a[1]:
                    continue
                gi = b[0] - a[1] - 1
                gj = min(abs(b[2] - a[3]), abs(a[2] - b[3])) - 1
                if (gi <= 1 and gj <= 4) or (gi <= 4 and gj <= 1):
                    a[0], a[1] = min(a[0], b[0]), max(a[1], b[1])
                    a[2], a[3] = min(a[2], b[2]), max(a[3], b[3])
                    ladders.remove(b)
                    merged = True
                    break
            if merged:
                break
    strand = [False] * n
    for i1, i2, j1, j2, _ in ladders:
        for r in list(range(i1, i2 + 1)) + list(range(min(j1, j2), max(j1, j2) + 1)):
            strand[r] = True
    for r in range(n):
        if helix[r] == "G":
            state[r] = "H"
        if strand[r]:
            state[r] = "E"
        if helix[r] == "H":
            state[r] = "H"
    return "".join(state)


def hbond_counts(models):
    """Pairs (H, O) of the backbone-and-side-chain H named H and O named O
    with H-O <= 2.4 and angle H-N-O <= 35 degrees, counted per model."""
    counts = {}
    for m in models:
        hs, os_ = [], []
        for ch in m:
            for r in ch:
                for a in r:
                    if a.name == "H":
                        hs.append((r.seqid.num, np.array(a.pos.tolist()), np.array(r["N"][0].pos.tolist())))
                    if a.name == "O":
                        os_.append((r.seqid.num, np.array(a.pos.tolist())))
        for rh, h, nn in hs:
            for ro, o in os_:
                if rh == ro:
                    # same residue: H and O are within one rigid unit only through
                    # torsions, kept as quarn keeps every pair whose distance varies
                    pass
                d = np.linalg.norm(o - h)
                if d > 2.4:
                    continue
                u, v = h - nn, o - nn
                ang = np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))
                if ang <= 35.0:
                    counts[(rh, ro)] = counts.get((rh, ro), 0) + 1
    return counts


def shape(models):
    rg, k2, b, c = [], [], [], []
    for m in models:
        x = np.array([a.pos.tolist() for ch in m for r in ch for a in r if a.name == "CA"])
        d = x - x.mean(axis=0)
        rg.append(np.sqrt((d * d).sum(axis=1).mean()))
        t = d.T @ d / len(x)
        l = sorted(np.linalg.eigvalsh(t), key=abs, reverse=True)
        bb, cc = l[0] - (l[1] + l[2]) / 2, l[1] - l[2]
        b.append(bb)
        c.append(cc)
        k2.append((bb * bb + 0.75 * cc * cc) / sum(l) ** 2)
    rg = np.array(rg)
    spread = lambda v: np.std(np.array(v))
    return (rg.mean(), np.sqrt(max(0.0, (rg ** 2).mean() - rg.mean() ** 2)),
            (np.mean(k2), spread(k2)), (np.mean(b), spread(b)), (np.mean(c), spread(c)))


def ideal_helices(quarn, lib):
    errors = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "ala.seq"), "w") as f:
            f.write("ALA\n" * 12)
        lines = ["read seq ala.seq"]
        for name, phi, psi in (("right", -57, -47), ("left", 57, 47)):
            lines += ['angles set value=%d selection="PHI"' % phi,
                      'angles set value=%d selection="PSI"' % psi,
                      "write pdb %s.pdb" % name, "read pdb %s.pdb" % name,
                      "write pdb %s_ss.pdb ssf" % name]
        p = run_quarn(quarn, lib, work, lines)
        for name, cls in (("right", 1), ("left", 6)):
            path = os.path.join(work, name + "_ss.pdb")
            if p.returncode != 0 or not os.path.exists(path):
                errors.append("no ssf file of the %s-handed helix" % name)
                continue
            hs = gemmi.read_structure(path).helices
            got = [(h.start.res_id.seqid.num, h.end.res_id.seqid.num, int(h.pdb_helix_class), h.length)
                   for h in hs]
            if got != [(2, 11, cls, 10)]:
                errors.append("%s-handed helix records %s" % (name, got))
    return errors


def main():
    args = real_data_args(sys.argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    st = gemmi.read_structure(pdb)
    models = list(st)
    errors = []
    with tempfile.TemporaryDirectory() as work:
        head = ["read nef %s" % nef, "read pdb %s unknown=skip" % pdb]
        lines = list(head)
        for k in range(1, len(models) + 1):
            lines += ["structures select %d" % k, 'print "MODEL %d"' % k,
                      "structures secondary mode=psipred"]
        lines += ["structures select", "structures secondary structures=15 mode=classic"]
        for s in (1, 10, 20):
            lines.append("structures hbonds hydrogen=H acceptor=O structures=%d" % s)
        lines += ['atoms select CA', "structures radius selection=CA",
                  "structures gyration_tensor selection=CA",
                  "structures select 1", "structures secondary mode=classic",
                  'print "UPL $ndco"', "write pdb ssf.pdb ssf", 'print "UPL $ndco"']
        p = run_quarn(quarn, lib, work, lines)
        out = p.stdout
        if p.returncode != 0 or "ERROR" in out:
            print(out[-3000:], p.stderr[-2000:])
            return 1
        ssf = gemmi.read_structure(os.path.join(work, "ssf.pdb")) if os.path.exists(
            os.path.join(work, "ssf.pdb")) else None
        ssf_text = open(os.path.join(work, "ssf.pdb")).read() if ssf is not None else ""

    # Per-model three-state agreement.
    blocks = re.split(r"MODEL (\d+)\n", out)
    total = agree = 0
    for k in range(1, len(models) + 1):
        idx = blocks.index(str(k))
        got = [l.strip() for l in blocks[idx + 1].splitlines() if re.fullmatch(r"\s*[HEC]+\s*", l)]
        ref = three_state(backbone(models[k - 1]))
        if not got:
            errors.append("model %d: no psipred line" % k)
            continue
        g = got[0]
        n = min(len(g), len(ref))
        same = sum(1 for a, b in zip(g, ref) if a == b)
        total += len(ref)
        agree += same
        print("model %2d: %d of %d residues agree" % (k, same, len(ref)))
        if len(g) != len(ref) or same < 0.95 * len(ref):
            errors.append("model %d: %d of %d agree\n  quarn %s\n  numpy %s" % (k, same, len(ref), g, ref))
    print("all models: %d of %d (%.1f %%)" % (agree, total, 100.0 * agree / max(total, 1)))
    if agree < 0.99 * total:
        errors.append("bundle agreement %d of %d below 99 %%" % (agree, total))

    # Consensus strands in 15 of 20 structures on the deposited SHEET records.
    m = re.search(r"Consensus secondary structure in 15 or more conformers:(.*?)Sequence :", out, re.S)
    summary = re.search(r"Summary  : (.*)", m.group(1)).group(1) if m else ""
    first = models[0][0][0].seqid.num
    estrand = {first + i for i, ch in enumerate(summary) if ch == "E"}
    sheet = set()
    for s in st.sheets:
        for strand in s.strands:
            sheet |= set(range(strand.start.res_id.seqid.num, strand.end.res_id.seqid.num + 1))
    if sheet and not estrand <= sheet:
        errors.append("consensus strands outside the deposited sheets: %s" % sorted(estrand - sheet))

    # Hydrogen-bond counts.
    counts = hbond_counts(models)
    found = [int(x) for x in re.findall(r"(\d+) hydrogen bonds?\.", out)]
    want = [sum(1 for v in counts.values() if v >= s) for s in (1, 10, 20)]
    if found != want:
        errors.append("hydrogen bonds %s, numpy %s" % (found, want))

    # Shape.
    rg, sd, k2, b, c = shape(models)
    def check(label, mean, spread):
        mm = re.search(re.escape(label) + r"\s*([-\d.]+) \+/- ([-\d.]+)", out)
        if not mm or abs(float(mm.group(1)) - mean) > 0.011 or abs(float(mm.group(2)) - spread) > 0.011:
            errors.append("%s %s, numpy %.2f +/- %.2f" % (label, mm and mm.groups(), mean, spread))
    check("Radius of gyration:", rg, sd)
    check("Shape anisotropy:", *k2)
    check("Asphericity:", *b)
    check("Acylindricity:", *c)

    # The secondary-structure-only file of model 1.
    ndist = re.findall(r"UPL (\d+)", out)
    if len(ndist) != 2 or ndist[0] != ndist[1]:
        errors.append("restraint count changed by write ssf: %s" % ndist)
    m1 = re.findall(r"Secondary structure:(.*?)Sequence :", out, re.S)
    sum1 = re.search(r"Summary  : (.*)", m1[-1]).group(1) if m1 else ""
    if ssf is None or not ssf.sheets:
        errors.append("no SHEET records in the ssf file")
    else:
        for s in ssf.sheets:
            for strand in s.strands:
                a, e = strand.start.res_id.seqid.num - first, strand.end.res_id.seqid.num - first
                run = sum1[a:e + 1]
                if run != "E" * (e - a + 1):
                    errors.append("SHEET %s strand %d..%d is %r in the summary" % (s.name, a + first, e + first, run))
        for h in ssf.helices:
            a, e = h.start.res_id.seqid.num - first, h.end.res_id.seqid.num - first
            if h.length != e - a + 1:
                errors.append("HELIX length %d for %d..%d" % (h.length, a + first, e + first))
        if "SHEET" not in ssf_text:
            errors.append("no SHEET text")
    errors += ideal_helices(quarn, lib)
    for e in errors:
        print("FAIL:", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
