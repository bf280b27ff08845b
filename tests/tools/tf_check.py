#!/usr/bin/env python3
"""Independent value of the upper-limit part of the target function.

Usage: tf_check.py PDB UPL [TF_TYPE ...] [--asymptote A] [--weight-upl W]
                   [--transcript FILE]

Reads the atom coordinates of a PDB file and the one-pair upper limits of an
upl file ("res name atom res name atom limit [weight]"; "#" starts a
comment) and prints, per form, the weighted sum over the violated limits
(distance d above the limit b, restraint weight w):

  1  w ((d^2 - b^2) / (2 b))^2
  2  w (d - b)^2
  3  a^2/2 w (sqrt(1 + (v/a)^2) - 1),  v = d^2/b^2 - 1
  4  2 a^2 w b^2 (sqrt(1 + (v/a)^2) - 1),  v = d/b - 1

With --transcript, the lines "tf_type N: value" of a program transcript
are compared with these values instead (relative tolerance 1e-5); the exit
status is 1 on a difference or when no such line is found.
"""
import math
import sys


def coordinates(path):
    xyz = {}
    with open(path) as f:
        for line in f:
            if line.startswith(("ATOM  ", "HETATM")):
                key = (int(line[22:26]), line[12:16].strip())
                xyz[key] = tuple(float(line[30 + 8 * i:38 + 8 * i]) for i in range(3))
    return xyz


def limits(path):
    out = []
    with open(path) as f:
        for line in f:
            w = line.split("#", 1)[0].split()
            if len(w) < 7:
                continue
            weight = float(w[7]) if len(w) > 7 else 1.0
            out.append(((int(w[0]), w[2]), (int(w[3]), w[5]), float(w[6]), weight))
    return out


def term(form, d, b, w, a):
    if d <= b:
        return 0.0
    if form == 1:
        return w * ((d * d - b * b) / (2 * b)) ** 2
    if form == 2:
        return w * (d - b) ** 2
    if form == 3:
        v = d * d / (b * b) - 1
        return a * a / 2 * w * (math.sqrt(1 + (v / a) ** 2) - 1)
    if form == 4:
        v = d / b - 1
        return 2 * a * a * w * b * b * (math.sqrt(1 + (v / a) ** 2) - 1)
    raise SystemExit("form %d not covered" % form)


def main(argv):
    args = list(argv[1:])
    a, wupl = 1.0, 1.0
    if "--asymptote" in args:
        i = args.index("--asymptote")
        a = float(args[i + 1])
        del args[i:i + 2]
    if "--weight-upl" in args:
        i = args.index("--weight-upl")
        wupl = float(args[i + 1])
        del args[i:i + 2]
    transcript = None
    if "--transcript" in args:
        i = args.index("--transcript")
        transcript = args[i + 1]
        del args[i:i + 2]
    xyz = coordinates(args[0])
    rows = limits(args[1])
    def value(form):
        s = 0.0
        for p, q, b, w in rows:
            s += term(form, math.dist(xyz[p], xyz[q]), b, w, a)
        return wupl * s

    if transcript is None:
        for form in [int(x) for x in args[2:]] or [1, 2]:
            print("tf_type %d: %.6f" % (form, value(form)))
        return 0
    checked = bad = 0
    with open(transcript) as f:
        for line in f:
            w = line.split()
            if len(w) == 3 and w[0] == "tf_type" and w[1].endswith(":"):
                form, got = int(w[1][:-1]), float(w[2])
                want = value(form)
                checked += 1
                if abs(got - want) > 1e-5 * max(1.0, abs(want)):
                    bad += 1
                    print("tf_type %d: transcript %s, computed %.6f" % (form, w[2], want))
    print("%d values checked, %d differ" % (checked, bad))
    return 1 if bad or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
