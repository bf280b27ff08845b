#!/usr/bin/env python3
"""The hydrogen-bond term of the target function on the real data set 2kpu.

Usage: hbond_2kpu.py QUARN LIBDIR DATADIR

quarn reads model 1 of 2kpu.pdb (unknown=skip) with weight_hbond = 1 set
before the molecule is built (the build makes the donor and acceptor
lists) and weight_vdw = 0, so that the target function is the H-bond
term alone. Checked here:

  - tfcalc equals an independent numpy computation of the term on the
    deposited coordinates, within 1e-9 relative: donors and acceptors
    from the H-bond classes of the library atom types (atoms with a
    covalent bond; the base is the bonded atom of lowest number), atoms
    the file lacks at the undefined position 1e10; contact map (different
    residues, squared distance below 129.96), burial (length of the mean
    of the switched unit vectors; NaN without contacts), H-bond list
    (within 4.0 A, at least 3 residues apart, both groups buried) and the
    energy of the two distance switches and the lower limit 2.7 A;
  - with the molecule in torsion-angle form (model 1 written and read as
    an angle file), the analytic gradient of the term agrees with the
    forward differences of the gradient command (within 1e-5 relative,
    or the discrepancy shrinks linearly with the step).

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data,
2 for wrong arguments.
"""
import math
import os
import re
import sys
import tempfile

import numpy as np

from quarn_tools import angle_gradient_failures, real_data_args, run_quarn, show_failures

UNDEFINED = 1.0e10
SASAMAX = float(np.float32(0.3))
LOWER = 2.0 + float(np.float32(0.7))


def read_library(path):
    """(hbond class per type name, {residue: (first, last, [(name, type, bonds)])})."""
    classes, entries = {}, {}
    lines = open(path).read().split("\n")
    k = 0
    while k < len(lines):
        w = lines[k].split()
        if w and w[0] == "ATOMTYPES":
            for line in lines[k + 1:k + 1 + int(w[1])]:
                a = line.split()
                classes[a[1]] = int(a[3])
            k += int(w[1])
        elif w and w[0] == "RESIDUE":
            ndih, nat, first, last = int(w[2]), int(w[3]), int(w[4]), int(w[5])
            atoms = []
            for line in lines[k + 1 + ndih:k + 1 + ndih + nat]:
                a = line.split()
                atoms.append((a[1], a[2], [int(b) for b in a[8:12] if int(b) > 0]))
            entries.setdefault(w[1], (first, last, atoms))
            k += ndih + nat
        k += 1
    return classes, entries


def read_model1(path):
    """{(residue number, atom name): xyz} of the first model."""
    xyz = {}
    for line in open(path):
        if line.startswith("ENDMDL"):
            break
        if line.startswith("ATOM") or line.startswith("HETATM"):
            xyz[(int(line[22:26]), line[12:16].strip())] = np.array(
                [float(line[30:38]), float(line[38:46]), float(line[46:54])])
    return xyz


def molecule(seq, classes, entries, xyz):
    """Atom positions, residue indices, and the donor and acceptor lists
    [(base, atom)] in atom order, as the build makes them."""
    names = [(n if n in entries else n[1:], int(r)) for n, r in seq]
    index = {}  # (residue position, atom name) -> atom number (from 0)
    atoms = []  # (residue position, name, type, bonds as entry indices)
    for p, (n, _) in enumerate(names):
        first, last, entry = entries[n]
        for i in range(first, last + 1):
            name, typ, bonds = entry[i - 1]
            index[(p, name)] = len(atoms)
            atoms.append((p, name, typ, [(b, entry[b - 1][0], first, last) for b in bonds]))
    pos = np.full((len(atoms), 3), UNDEFINED)
    res = np.zeros(len(atoms), dtype=int)
    donors, acceptors = [], []
    for a, (p, name, typ, bonds) in enumerate(atoms):
        res[a] = p
        if (names[p][1], name) in xyz:
            pos[a] = xyz[(names[p][1], name)]
        partners = []
        for b, bname, first, last in bonds:
            q = p if first <= b <= last else (p - 1 if b < first else p + 1)
            if (q, bname) in index:
                partners.append(index[(q, bname)])
        c = classes[typ]
        if c == 0 or not partners:
            continue
        (donors if c > 0 else acceptors).append((min(partners), a))
    return pos, res, donors, acceptors


def hbond_energy(pos, res, donors, acceptors):
    """The term's energy with the lists built at these coordinates."""
    dn = np.array([d for _, d in donors])
    db = np.array([b for b, _ in donors])
    an = np.array([a for _, a in acceptors])
    ab = np.array([b for b, _ in acceptors])
    diff = pos[an][:, None, :] - pos[dn][None, :, :]
    d2 = np.einsum("ijk,ijk->ij", diff, diff)
    undefined = (pos[an] == UNDEFINED).any(1) | (pos[ab] == UNDEFINED).any(1)
    contact = (d2 < 129.96) & (res[an][:, None] != res[dn][None, :]) & ~undefined[:, None]
    d = np.sqrt(d2)
    w = np.where(d <= 3.3, 1.0, np.where(d >= 11.4, 0.0,
                 (np.cos(math.pi * (d - 3.3) / (11.4 - 3.3)) + 1.0) / 2.0))
    s = np.where(contact, 1.0 - w, 0.0)
    with np.errstate(invalid="ignore", divide="ignore"):
        u = diff / d[:, :, None]
        u = np.where(s[:, :, None] > 0.0, u, 0.0)
        accv = -(s[:, :, None] * u).sum(1)
        dnrv = (s[:, :, None] * u).sum(0)
        nacc, ndnr = contact.sum(1), contact.sum(0)
        asasa = np.linalg.norm(accv / nacc[:, None], axis=1)
        dsasa = np.linalg.norm(dnrv / ndnr[:, None], axis=1)
    nbacc, nbdnr = int((asasa < SASAMAX).sum()), int((dsasa < SASAMAX).sum())
    hb = contact & (d <= 4.0) & (np.abs(res[an][:, None] - res[dn][None, :]) >= 3)
    hb &= ~(asasa > SASAMAX)[:, None] & ~(dsasa > SASAMAX)[None, :]
    pairs = [(i, k) for i in range(len(an)) for k in range(len(dn)) if hb[i, k]]
    sa = np.zeros((len(an), 2))
    sd = np.zeros((len(dn), 2))
    lol = []
    for i, k in pairs:
        dist = d[i, k]
        base = np.linalg.norm(pos[an[i]] - pos[db[k]])
        for t, x in ((sa, i), (sd, k)):
            t[x, 0] += dist ** -10
            t[x, 1] += base ** -10
        if LOWER - dist > 0.0:
            lol.append(LOWER - dist)

    def score(t):
        v = 2.0
        if t[0] > 0.0:
            f = t[0] ** -0.1
            if f < 3.0:
                v -= 1.0 if f <= 2.0 else (math.cos((f - 2.0) * math.pi) + 1.0) / 2.0
        if t[1] > 0.0:
            g = t[1] ** -0.1
            if g < 4.0:
                v -= 1.0 if g <= 3.0 else (math.cos((g - 3.0) * math.pi) + 1.0) / 2.0
        return v

    v = sum(score(sa[i]) for i in range(len(an)) if not asasa[i] > SASAMAX)
    wd = sum(score(sd[k]) for k in range(len(dn)) if not dsasa[k] > SASAMAX)
    e = (v / nbacc if nbacc else 0.0) + (wd / nbdnr if nbdnr else 0.0)
    if lol:
        e += sum(x * x for x in lol) / len(lol)
    return e, len(pairs), nbacc, nbdnr


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (pdb,) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        run = run_quarn(quarn, lib, work, [
            "digits := 15", "weight_vdw := 0", "weight_hbond := 1",
            "read pdb %s structure=1 unknown=skip info=none" % pdb,
            "print \"tf $tfcalc\"", "write seq m1.seq", "write ang m1.ang", "read ang m1.ang",
            "gradient"])
        out = run.stdout
        try:
            seq = [line.split()[:2] for line in open(os.path.join(work, "m1.seq"))
                   if line.strip() and not line.startswith("#")]
        except OSError as e:
            print(out + run.stderr)
            print("quarn did not write the sequence: %s" % e)
            return 1
    classes, entries = read_library(os.path.join(lib, "standard.lib"))
    pos, res, donors, acceptors = molecule(seq, classes, entries, read_model1(pdb))
    want, nhb, nbacc, nbdnr = hbond_energy(pos, res, donors, acceptors)
    m = re.search(r"^\s*tf (\S+)", out, re.M)
    got = float(m.group(1)) if m else None
    if got is None or abs(got - want) > 1e-9 * abs(want):
        failures.append("tfcalc %s, numpy %.15g" % (got, want))
    print("%d donors, %d acceptors, %d H-bonds, %d and %d buried: energy %.12g (quarn %s)" %
          (len(donors), len(acceptors), nhb, nbacc, nbdnr, want, got))
    lines = [w.split() for w in out.splitlines()]
    grad = [w for w in lines if len(w) == 10 and re.fullmatch(r"[A-Z0-9]+", w[0]) and
            w[1].isalnum() and w[2].isdigit()]
    largest, more = angle_gradient_failures(grad)
    failures += more
    if show_failures(failures, out):
        return 1
    print("energy and gradient of the H-bond term agree (%d angles, largest derivative %g)" % (len(grad), largest))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
