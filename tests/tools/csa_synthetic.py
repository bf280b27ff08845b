#!/usr/bin/env python3
"""CSA restraints on a peptide built from its sequence.

Usage: csa_synthetic.py QUARN LIBDIR DATADIR

quarn builds the peptide ALA LYS GLY LEU SER, linkers and two tensor
residues TEN (9 and 13) from its sequence (random angles) and prints the
coordinates of all atoms with 15 digits. Here the CSA value of every
restraint N(i) with frame atoms H(i) and C(i-1), i = 2..5, is computed
with numpy from those coordinates:

  u = unit(H - N), w = unit(C - N), theta = acos(u.w), omega = 40 deg
  c1 = (sin(theta - omega) u + sin(omega) w) / sin(theta)
  c2 = (-cos(theta - omega) u + cos(omega) w) / sin(theta), c3 = c1 x c2
  M = [c1 c2 c3] / |[c1 c2 c3]|_F   (Frobenius norm 1 checked here)
  f(a, j) = (unit tensor axis a) . (column j of M)
  value = [(2 d1 + d2)(3 f31^2 - 1 + 1.5 rho (f11^2 - f21^2))
         + (d1 + 2 d2)(3 f32^2 - 1 + 1.5 rho (f12^2 - f22^2))] mag / 3

with d1 = -74.7, d2 = -11.8 ppm and the tensor axes from the tensor atoms
(A0 origin, AX, AY, AZ). A second run of quarn (same seed, same
coordinates checked) reads CSA files written here and

  - "csa plot" with the observed values set to these values and
    tolerance 0: the largest deviation is at most 1e-9 ppm (tensors 1
    and 2 of the file, restraints of both);
  - with the observed values shifted and only weight_csa: the target
    function equals weight_csa * sum(weight v^2), and "gradient" agrees
    with the forward differences (relative 1e-5, or a discrepancy that
    shrinks linearly with the step);
  - after "rdc tensor" for both tensor residues and "csa rdcparam": the
    CSA values are those of magnitudes = RDC magnitude / 10.79669715619127
    with the RDC rhombicities and tensor atoms, and the written tensor
    lines hold those magnitudes.

Exit status 0 when everything agrees, 1 otherwise.
"""
import math
import os
import re
import sys
import tempfile

import numpy as np

from quarn_tools import run_quarn, script_args

SEQ = ["ALA 1", "LYS", "GLY", "LEU", "SER", "LL", "LL", "LL", "TEN", "LL", "LL", "LL", "TEN"]
NAMES = {1: "ALA", 2: "LYS", 3: "GLY", 4: "LEU", 5: "SER"}
TEN = (9, 13)
D1, D2 = -74.7, -11.8
OMEGA = 0.6981317007977318
F = 10.79669715619127
# CSA tensors of the file: (magnitude, rhombicity, residue)
FILE_TENSORS = {1: (0.8, 0.25, 9), 2: (-0.45, 0.6, 13)}
# RDC tensors: (magnitude, rhombicity); tensor t belongs to residue TEN[t-1]
RDC_TENSORS = {1: (12.5, 0.3), 2: (-7.25, 0.55)}
WEIGHT_CSA = 100.0
SEED = 11


def unit(v):
    return v / np.linalg.norm(v)


def frame(n, h, c):
    u, w = unit(h - n), unit(c - n)
    theta = math.acos(float(np.dot(u, w)))
    c1 = (math.sin(theta - OMEGA) * u + math.sin(OMEGA) * w) / math.sin(theta)
    c2 = (-math.cos(theta - OMEGA) * u + math.cos(OMEGA) * w) / math.sin(theta)
    m = np.column_stack([c1, c2, np.cross(c1, c2)])
    return m / math.sqrt(float(np.sum(m * m)))


def csa_value(m, axes, mag, rho):
    f = np.array([[np.dot(axes[a], m[:, j]) for j in range(3)] for a in range(3)])
    t1 = 3 * f[2, 0] ** 2 - 1 + 1.5 * rho * (f[0, 0] ** 2 - f[1, 0] ** 2)
    t2 = 3 * f[2, 1] ** 2 - 1 + 1.5 * rho * (f[0, 1] ** 2 - f[1, 1] ** 2)
    return ((2 * D1 + D2) * t1 + (D1 + 2 * D2) * t2) * mag / 3


def coordinates(text):
    pos = {}
    for line in text.split("\n"):
        w = line.split()
        if len(w) == 7 and w[0] == "ATOM":
            pos[(w[2], int(w[3]))] = np.array([float(x) for x in w[4:7]])
    return pos


def tensor_axes(pos, res):
    o = pos[("A0", res)]
    return [unit(pos[(n, res)] - o) for n in ("AX", "AY", "AZ")]


def restraints(pos):
    """[(residue i, tensor number, frame M)] of the restraints N(i), H(i), C(i-1)."""
    out = []
    for i in range(2, 6):
        out.append((i, 1 + i % 2, frame(pos[("N", i)], pos[("H", i)], pos[("C", i - 1)])))
    return out


def csa_file(path, tensors, lines):
    with open(path, "w") as f:
        f.write("# tensors\n")
        for t, (mag, rho, res) in sorted(tensors.items()):
            f.write("%d %.6f %.6f %d A0 AX AY AZ\n" % (t, mag, rho, res))
        for i, t, value, tol, weight in lines:
            f.write("%d %s N %d %s H %d %s C %.12f %.3f %.3f %d\n"
                    % (i, NAMES[i], i, NAMES[i], i - 1, NAMES[i - 1], value, tol, weight, t))


def plot_lines(text):
    """The three statistics lines of each "csa plot" as [{label: [o, c, d, v]}]."""
    out = []
    for line in text.split("\n"):
        m = re.match(r"(AVERAGE|MIN    |MAX    ):(.*)$", line)
        if m:
            if m.group(1) == "AVERAGE":
                out.append({})
            out[-1][m.group(1).strip()] = [float(x) for x in m.group(2).split()]
    return out


def gradient_rows(text):
    rows = []
    for line in text.split("\n"):
        w = line.split()
        if len(w) == 10:
            try:
                rows.append((" ".join(w[:3]), [float(x) for x in w[3:]]))
            except ValueError:
                pass
    return rows


def check_gradient(rows, failures):
    if not rows:
        failures.append("the gradient command listed no angle")
        return 0.0
    largest = max(abs(v[0]) for _, v in rows)
    if largest == 0.0:
        failures.append("the gradient of the CSA term is 0")
    for name, v in rows:
        g, e = v[0], [abs(v[2]), abs(v[4]), abs(v[6])]
        # Printed with 4 decimals: discrepancies up to 1e-4 are rounding.
        close = min(e) <= 1e-5 * max(abs(g), 1e-3 * largest) + 1e-4
        linear = e[0] < e[1] < e[2] and 5 < e[2] / e[1] < 20 and e[0] < 1e-3 * max(abs(g), 1.0)
        if not (close or linear):
            failures.append("gradient of %s: %s, discrepancies %s" % (name, g, e))
    return largest


def main(argv):
    args = script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, _ = args
    failures = []
    start = ["read seq pep.seq", "randomize seed=%d" % SEED, "digits=15",
             "do k 1 ${na}",
             "  print ATOM $k ${anam($k)} ${iar($k)} ${coord($k,1)} ${coord($k,2)} ${coord($k,3)}",
             "end do"]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "pep.seq"), "w") as f:
            f.write("\n".join(SEQ) + "\n")
        first = run_quarn(quarn, lib, work, start)
        pos = coordinates(first.stdout)
        if not all(("A0", r) in pos for r in TEN) or not all(("H", i) in pos for i in range(2, 6)):
            print(first.stdout[-3000:] + first.stderr)
            print("no coordinates of the peptide and tensor atoms")
            return 1
        axes = {t: tensor_axes(pos, res) for t, (_, _, res) in FILE_TENSORS.items()}
        cases = restraints(pos)
        for i, _, m in cases:
            if abs(np.sum(m * m) - 1) > 1e-12 or any(abs(np.linalg.norm(m[:, j]) - 1 / math.sqrt(3)) > 1e-12
                                                     for j in range(3)):
                failures.append("frame of restraint %d: Frobenius norm %.15f" % (i, math.sqrt(np.sum(m * m))))
        want = [csa_value(m, axes[t], *FILE_TENSORS[t][:2]) for _, t, m in cases]
        csa_file(os.path.join(work, "t.csa"), FILE_TENSORS,
                 [(i, t, v, 0.0, 1.0) for (i, t, _), v in zip(cases, want)])
        # Shifted observed values, tolerances and weights for the target function.
        shifted = [(i, t, v + s, tol, wt) for (i, t, _), v, s, tol, wt in
                   zip(cases, want, (3.0, -2.5, 1.5, -4.0), (0.5, 0.25, 0.0, 1.0), (1.0, 2.0, 0.5, 1.5))]
        csa_file(os.path.join(work, "g.csa"), FILE_TENSORS, shifted)
        viol = [max(abs(v - o) - tol, 0.0) for v, (_, _, o, tol, _) in zip(want, shifted)]
        tf_want = WEIGHT_CSA * sum(wt * x * x for x, (_, _, _, _, wt) in zip(viol, shifted))
        # After rdcparam: RDC tensor t sits on residue TEN[t-1].
        rdc_axes = {t: tensor_axes(pos, TEN[t - 1]) for t in RDC_TENSORS}
        want_rdc = [csa_value(m, rdc_axes[t], RDC_TENSORS[t][0] / F, RDC_TENSORS[t][1]) for _, t, m in cases]
        # The file's tensors are swapped, so that rdcparam must replace their atoms.
        swapped = {1: (0.3, 0.1, 13), 2: (0.9, 0.2, 9)}
        csa_file(os.path.join(work, "r.csa"), swapped,
                 [(i, t, v, 0.0, 1.0) for (i, t, _), v in zip(cases, want_rdc)])

        run = run_quarn(quarn, lib, work, start + [
            "read csa t.csa", "csa plot",
            "read csa r.csa",
            "rdc tensor residue=%d magnitude=%g rhombicity=%g" % ((TEN[0],) + RDC_TENSORS[1]),
            "rdc tensor residue=%d magnitude=%g rhombicity=%g" % ((TEN[1],) + RDC_TENSORS[2]),
            "csa rdcparam", "csa plot", "write csa out.csa",
            # Last: the gradient command leaves the coordinates of its last
            # perturbed angle.
            "weight_vdw := 0", "weight_csa := %g" % WEIGHT_CSA, "read csa g.csa",
            "print TF ${tfcalc}", "gradient"])
        text = run.stdout + run.stderr
        again = coordinates(run.stdout)
        if set(again) != set(pos) or any(np.any(again[k] != pos[k]) for k in pos):
            failures.append("the second run built other coordinates")
        plots = plot_lines(run.stdout)
        if len(plots) != 2:
            failures.append("%d statistics outputs of \"csa plot\", 2 expected" % len(plots))
        for label, plot, values in zip(("file tensors", "rdcparam tensors"), plots, (want, want_rdc)):
            dev = plot.get("MAX", [0, 0, 1.0])[2]
            calc = [plot.get(k, [0, math.nan])[1] for k in ("MIN", "MAX", "AVERAGE")]
            ref = [min(values), max(values), sum(values) / len(values)]
            print("%s: values %s, largest deviation %.1e" % (label, " ".join("%.6f" % v for v in values), dev))
            if dev > 1e-9 or any(abs(a - b) > 1e-9 for a, b in zip(calc, ref)):
                failures.append("%s: calculated min/max/average %s, numpy %s, deviation %g"
                                % (label, calc, ref, dev))
        m = re.search(r"^\s*TF (\S+)", run.stdout, re.M)
        tf_got = float(m.group(1)) if m else None
        print("target function %.12g (quarn %s)" % (tf_want, tf_got))
        if tf_got is None or abs(tf_got - tf_want) > 1e-9 * max(abs(tf_want), 1.0):
            failures.append("target function %s, numpy %.15g" % (tf_got, tf_want))
        largest = check_gradient(gradient_rows(run.stdout), failures)
        print("gradient: %d angles, largest derivative %g" % (len(gradient_rows(run.stdout)), largest))
        try:
            lines = [l.split() for l in open(os.path.join(work, "out.csa")) if not l.startswith("#")]
        except OSError:
            lines = []
        tens = {int(w[0]): (float(w[1]), float(w[2])) for w in lines if len(w) in (4, 8)}
        ref = {t: (round(mag / F, 3), round(rho, 3)) for t, (mag, rho) in RDC_TENSORS.items()}
        if tens != ref:
            failures.append("written tensors %s, expected %s" % (tens, ref))
        if "ERROR" in text or run.returncode != 0:
            failures.append("quarn reported an error (exit %d)" % run.returncode)
        if failures and os.environ.get("QUARN_CHECK_VERBOSE"):
            print(text)
    for f in failures[:20]:
        print(f)
    print("%d CSA restraints checked, %d failures" % (len(want), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
