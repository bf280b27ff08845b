#!/usr/bin/env python3
"""The grid search against an independent enumeration, on a peptide of the
real data set 2kpu.

Usage: grid_2kpu.py QUARN LIBDIR DATADIR

quarn builds residues 44-50 of 2kpu with the backbone angles of model 1
(phi, psi and omega read here with gemmi; phi and psi of residues 46 and 47
rounded to multiples of 10 degrees) and writes the PDB. From that PDB this
script makes upper limits d + 0.3 A and lower limits d - 0.3 A between the
H and HA atoms of residues 46-48 that the fragment phi/psi of 46 and 47
moves or carries (H 46, HA 46, H 47, HA 47, H 48). quarn reads them,
searches the four angles with nstep 36 and soft_vdw=100 (no van der Waals
pair is ever violated), prints the allowed intervals of every angle and
makes angle restraints with "grid aco replace". numpy enumerates the same
36^4 grid by rotating the atoms of the written PDB about the bonds, with the
same soft widths (0.1 A). Checked here:

  - nconf equals the number of grid points that satisfy every limit (a
    point within 0.002 A of a limit, where the three decimals of the
    written coordinates decide, may count either way);
  - every grid value that occurs in an acceptable conformation lies inside
    one of quarn's intervals of its angle, every other one outside (either
    for a value found only at such points);
  - the true (rounded) angles are allowed, and the restraints of grid aco
    hold them;
  - the dihedral angles are the same before and after the search.

Then, on the whole protein with its NEF restraints and model 1 (as a
flexible structure through an angle file), chi1 of every residue is
searched as a one-angle fragment; the share of residues whose deposited
chi1 is allowed is printed and must be at least 70 % (it is 71 of 90).

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import itertools
import math
import os
import re
import sys
import tempfile

import gemmi
import numpy as np

from quarn_tools import real_files, run_quarn, script_args

RESIDUES = range(44, 51)
SEARCHED = [("PHI", 46), ("PSI", 46), ("PHI", 47), ("PSI", 47)]
ATOMS = [("H", 46), ("HA", 46), ("H", 47), ("HA", 47), ("H", 48)]
SOFT = 0.10000000149011612  # soft_upl and soft_lol, single precision widened
STEP = 10.0
EDGE = 0.002  # A, rounding of the written coordinates


def model_angles(pdb):
    """{(name, residue): degrees} of phi, psi and omega in model 1."""
    chain = gemmi.read_structure(pdb)[0][0]
    res = [r for r in chain]
    out, names = {}, {}
    for i, r in enumerate(res):
        prev = res[i - 1] if i > 0 else None
        nxt = res[i + 1] if i + 1 < len(res) else None
        phi, psi = gemmi.calculate_phi_psi(prev, r, nxt)
        num = r.seqid.num
        names[num] = r.name
        if num not in RESIDUES:
            continue
        if not math.isnan(phi):
            out[("PHI", num)] = math.degrees(phi)
        if not math.isnan(psi):
            out[("PSI", num)] = math.degrees(psi)
        if nxt is not None and num + 1 in RESIDUES:
            out[("OMEGA", num)] = math.degrees(gemmi.calculate_omega(r, nxt))
    for key in SEARCHED:
        out[key] = STEP * round(out[key] / STEP)
    return out, names


def build_lines(angles, names):
    with open("p.seq", "w") as f:
        for n in RESIDUES:
            f.write("%s %d\n" % (names[n], n))
    lines = ["read seq p.seq"]
    for (name, num), v in sorted(angles.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        lines.append('angles set selection="%s %d" value=%.6f' % (name, num, v))
    return lines


def atom_positions(pdb):
    st = gemmi.read_structure(pdb)
    pos = {}
    for r in st[0][0]:
        for a in r:
            pos[(a.name, r.seqid.num)] = np.array([a.pos.x, a.pos.y, a.pos.z])
    return pos


def torsion(p1, p2, p3, p4):
    return math.degrees(gemmi.calculate_dihedral(*(gemmi.Position(*p) for p in (p1, p2, p3, p4))))


def rotate(points, origin, axis, angles):
    """points (..., 3) rotated about origin + t*axis by angles (broadcast, rad)."""
    u = axis / np.linalg.norm(axis)
    d = points - origin
    c, s = np.cos(angles)[..., None], np.sin(angles)[..., None]
    return origin + d * c + np.cross(u, d) * s + u * (d @ u)[..., None] * (1.0 - c)


def enumerate_grid(pos, limits, margin=0.0):
    """(count, {angle: set of allowed grid values in degrees}) of the 36^4
    grid; the moving atoms of each angle follow the chain direction. The
    soft limits are moved out by margin (A; negative: in)."""
    axes = {("PHI", n): (("N", n), ("CA", n)) for n in (46, 47)}
    axes.update({("PSI", n): (("CA", n), ("C", n)) for n in (46, 47)})
    moved = {("PHI", 46): {1, 2, 3, 4}, ("PSI", 46): {2, 3, 4}, ("PHI", 47): {3, 4}, ("PSI", 47): {4}}
    current = {}
    for (name, n) in SEARCHED:
        if name == "PHI":
            current[(name, n)] = torsion(pos[("C", n - 1)], pos[("N", n)], pos[("CA", n)], pos[("C", n)])
        else:
            current[(name, n)] = torsion(pos[("N", n)], pos[("CA", n)], pos[("C", n)], pos[("N", n + 1)])
    grid = np.arange(36) * STEP
    # Atom coordinates for the inner two angles (all 36*36 combinations) at
    # every value of the outer two: rotate the downstream angle first.
    g3, g4 = np.meshgrid(grid, grid, indexing="ij")
    g3, g4 = g3.ravel(), g4.ravel()
    base = np.array([pos[a] for a in ATOMS])
    count = 0
    allowed = {k: set() for k in SEARCHED}
    pairs = list(itertools.combinations(range(len(ATOMS)), 2))
    for v1 in grid:
        for v2 in grid:
            x = np.repeat(base[None, :, :], g3.size, axis=0)
            for key, values in ((("PSI", 47), g4), (("PHI", 47), g3), (("PSI", 46), np.full(g3.size, v2)),
                                (("PHI", 46), np.full(g3.size, v1))):
                o, t = (pos[a] for a in axes[key])
                delta = np.radians(values - current[key])
                for i in moved[key]:
                    x[:, i, :] = rotate(x[:, i, :], o, t - o, delta)
            ok = np.ones(g3.size, dtype=bool)
            for (i, j) in pairs:
                d2 = np.sum((x[:, i, :] - x[:, j, :]) ** 2, axis=1)
                upper, lower = limits[(i, j)]
                ok &= d2 <= (upper + SOFT + margin) ** 2
                ok &= d2 > max(lower - SOFT - margin, 0.0) ** 2
            count += int(ok.sum())
            if ok.any():
                allowed[("PHI", 46)].add(v1)
                allowed[("PSI", 46)].add(v2)
                allowed[("PHI", 47)].update(g3[ok].tolist())
                allowed[("PSI", 47)].update(g4[ok].tolist())
    return count, allowed


def inside(v, intervals):
    for lo, hi in intervals:
        lo, hi, x = lo % 360.0, hi % 360.0, v % 360.0
        if (lo <= x <= hi) if lo <= hi else (x >= lo or x <= hi):
            return True
    return False


CHI1_MACRO = """do i 1 ndfree
  if (dnam(i) .eq. 'CHI1') then
    v = dval(i)
    grid fragment selection="$angle(i)" info=none
    grid search info=none
    n = intervals(i)
    print "CHI1 $angle(i) $v $nconf $n"
    if (n .gt. 0) then
      do j 1 n
        print "INTERVAL $interval(i,1,j) $interval(i,2,j)"
      end do
    end if
  end if
end do"""


def chi1_share(quarn, lib, work, pdb, nef):
    """(allowed, total) of the deposited chi1 angles of model 1."""
    run = run_quarn(quarn, lib, work, [
        "read pdb %s unknown=skip info=none" % pdb,
        "read nef %s skip=nef_molecular_system info=none" % nef,
        "read pdb %s structure=1 unknown=skip info=none" % pdb,
        "write ang model1.ang info=none", "read ang model1.ang info=none"] + CHI1_MACRO.split("\n"))
    results, current = [], None
    for line in run.stdout.splitlines():
        m = re.match(r"\s*CHI1 CHI1 (\S+) (\S+) (\S+) (\S+)", line)
        if m:
            current = [float(m.group(2)), int(m.group(4)), []]
            results.append(current)
            continue
        m = re.match(r"\s*INTERVAL (\S+) (\S+)", line)
        if m and current is not None:
            current[2].append((float(m.group(1)), float(m.group(2))))
    allowed = sum(1 for v, n, ivs in results if n < 0 or inside(v, ivs))
    return allowed, len(results)


def main(argv):
    args = script_args(argv, __doc__)
    if args is None:
        return 1
    quarn, lib, data = args
    files = real_files(data, "2kpu", "2kpu.pdb", "2kpu.nef")
    if files is None:
        return 1
    angles, names = model_angles(files[0])
    errors = []
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        setup = build_lines(angles, names)
        run = run_quarn(quarn, lib, work, setup + ["write pdb built.pdb"])
        if not os.path.exists("built.pdb"):
            print(run.stdout, run.stderr)
            return 1
        pos = atom_positions("built.pdb")
        limits = {}
        with open("grid.upl", "w") as fu, open("grid.lol", "w") as fl:
            for i, j in itertools.combinations(range(len(ATOMS)), 2):
                (a, m), (b, n) = ATOMS[i], ATOMS[j]
                d = float(np.linalg.norm(pos[(a, m)] - pos[(b, n)]))
                upper, lower = round(d + 0.3, 2), round(d - 0.3, 2)
                limits[(i, j)] = (upper, lower)
                fu.write("%4d %-4s %-5s %4d %-4s %-5s %7.2f\n" % (m, names[m], a, n, names[n], b, upper))
                fl.write("%4d %-4s %-5s %4d %-4s %-5s %7.2f\n" % (m, names[m], a, n, names[n], b, lower))
        report = [
            "do i 1 ndfree",
            "  n = intervals(i)",
            '  print "ANGLE $angle(i) $dval(i) $n"',
            "  if (n .gt. 0) then",
            "    do j 1 n",
            '      print "INTERVAL $angle(i) $interval(i,1,j) $interval(i,2,j)"',
            "    end do",
            "  end if",
            "end do",
        ]
        run = run_quarn(quarn, lib, work, setup + [
            "read upl grid.upl", "read lol grid.lol", "soft_vdw := 100", "nstep := 36",
            'grid fragment selection="PHI PSI 46..47"', 'print "BEFORE"'] + report + [
            "grid search", 'print "NCONF $nconf"', 'print "AFTER"'] + report + [
            "grid aco replace", "write aco grid.aco"])
        out = run.stdout
        m = re.search(r"NCONF (-?\d+)", out)
        if not m:
            print(out, run.stderr)
            return 1
        nconf = int(m.group(1))
        before, after = out.split("AFTER")
        values = lambda text: re.findall(r"ANGLE (\S+ \S+) (\S+)", text)
        if values(before.split("BEFORE")[1]) != values(after):
            errors.append("dihedral angles changed by the search")
        intervals = {}
        for name, num, lo, hi in re.findall(r"INTERVAL (\S+) (\d+) (\S+) (\S+)", after):
            intervals.setdefault((name, int(num)), []).append((float(lo), float(hi)))
        # The written coordinates carry three decimals: a grid point within
        # EDGE of a limit may fall on either side of it, and counts either way.
        count, allowed = enumerate_grid(pos, limits, -EDGE)
        loose, maybe = enumerate_grid(pos, limits, EDGE)
        print("nconf: quarn %d, numpy %d (%d within %g A of a limit)" % (nconf, count, loose - count, EDGE))
        if not count <= nconf <= loose:
            errors.append("nconf %d, enumeration %d to %d" % (nconf, count, loose))
        for key in SEARCHED:
            ivs = intervals.get(key, [])
            for v in np.arange(36) * STEP:
                if (v in allowed[key] and not inside(v, ivs)) or (v not in maybe[key] and inside(v, ivs)):
                    errors.append("%s %d: grid value %g %s" % (key[0], key[1], v,
                                  "allowed but outside" if v in allowed[key] else "forbidden but inside"))
            true = angles[key] % 360.0
            if true not in allowed[key] or not inside(true, ivs):
                errors.append("%s %d: true value %g not allowed" % (key[0], key[1], angles[key]))
            print("%s %d: %d of 36 grid values allowed, intervals %s" % (key[0], key[1], len(allowed[key]), ivs))
        restraints = {}
        with open("grid.aco") as f:
            for line in f:
                w = line.split()
                if len(w) >= 5 and not w[0].startswith("#"):
                    restraints.setdefault((w[2], int(w[0])), []).append((float(w[3]), float(w[4])))
        for key in SEARCHED:
            for lo, hi in restraints.get(key, []):
                if not inside(angles[key], [(lo, hi)]):
                    errors.append("%s %d: restraint %g..%g excludes the true value %g" % (key + (lo, hi, angles[key])))
        allowed, total = chi1_share(quarn, lib, work, files[0], files[1])
        print("deposited chi1 allowed: %d of %d residues (%.0f %%)" % (allowed, total, 100.0 * allowed / max(total, 1)))
        if total < 80 or allowed < 0.7 * total:
            errors.append("too few deposited chi1 angles allowed")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
