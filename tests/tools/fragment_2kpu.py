#!/usr/bin/env python3
"""Fragment restraints on the real data set 2kpu.

Usage: fragment_2kpu.py QUARN LIBDIR DATADIR

The backbone angles phi and psi of every model of 2kpu.pdb (gemmi) give a
fragment file of 5-residue windows: one fragment per model and window,
grouped by the window's first residue. quarn reads it with model 1 as the
current structure, writes it (fragment write), reads that back and writes
it again, prints its dihedral angles, the target function with only this
term weighted for fra_pow 6 and, after "fragment set power=20", for 20,
the gradient at the scales 1 and 2 for a random structure (at model 1
each group is at its minimum), and the histogram of "fragment show
histo". Checked here:

  - "read fra" reports the number of fragments written here; the two
    written files hold the same fragments in every group (the same angles
    to 3 decimals);
  - the energy equals w * sum_g (sum_f v_f^-p)^(-1/p), v_f the mean squared
    wrapped difference of model 1's angles (as quarn prints them) and the
    fragment's values, within 1e-9 relative, for p = 6 and 20; every group
    holding model 1's own fragment contributes less than 1e-6;
  - every gradient component agrees with finite differences within 1e-5
    relative (the best of the three forward differences of the gradient command and
    the extrapolation of the larger two to step 0);
  - the 19 bins of the histogram add up to the fragment count.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import math
import os
import re
import sys
import tempfile

import gemmi

from quarn_tools import gradient_check, real_data_args, run_quarn

DEGREE = 57.29577951308232
WEIGHT = 1.5


def backbone_angles(pdb):
    """Per model {residue number: {"PHI": deg, "PSI": deg}}."""
    st = gemmi.read_structure(pdb)
    models = []
    for model in st:
        angles = {}
        for chain in model:
            residues = [r for r in chain]
            for i, res in enumerate(residues):
                prev = residues[i - 1] if i > 0 else None
                nxt = residues[i + 1] if i + 1 < len(residues) else None
                phi, psi = gemmi.calculate_phi_psi(prev, res, nxt)
                a = {}
                if not math.isnan(phi):
                    a["PHI"] = round(math.degrees(phi), 3)
                if not math.isnan(psi):
                    a["PSI"] = round(math.degrees(psi), 3)
                angles[(res.seqid.num, res.name)] = a
        models.append(angles)
    return models


def write_fragments(path, models):
    """Writes the windows; returns [(group, model, [(resnum, name, deg)])]."""
    keys = sorted(models[0])
    fragments = []
    with open(path, "w") as f:
        for start in range(len(keys) - 4):
            window = keys[start:start + 5]
            for m, angles in enumerate(models):
                entries = [(k[0], n, angles[k][n]) for k in window for n in ("PHI", "PSI") if n in angles[k]]
                f.write("# Fragment from QUARN group=%d name=m%d\n" % (window[0][0], m + 1))
                for k in window:
                    a = angles[k]
                    words = " ".join("%s %.3f" % (n, a[n]) for n in ("PHI", "PSI") if n in a)
                    if words:
                        f.write("%d %s %s\n" % (k[0], k[1], words))
                fragments.append((window[0][0], m + 1, entries))
    return fragments


def fragment_sets(text):
    """{group: sorted fragment texts} of a written fragment file."""
    groups, current = {}, None
    for line in text.splitlines():
        if line.startswith("#"):
            g = re.search(r"group=(\S+)", line).group(1)
            current = [line]
            groups.setdefault(g, []).append(current)
        elif current is not None:
            current.append(" ".join(line.split()))
    return {g: sorted("\n".join(f) for f in fs) for g, fs in groups.items()}


def wrap(d):
    if abs(d) > math.pi:
        d = d + 2 * math.pi if d < 0 else d - 2 * math.pi
    return d


def energy(fragments, current, p):
    groups = {}
    for g, m, entries in fragments:
        diffs = []
        for resnum, name, deg in entries:
            x = math.fmod(current[(resnum, name)], 2 * math.pi)
            x += 2 * math.pi if x < 0 else 0.0
            y = math.fmod(deg / DEGREE, 2 * math.pi)
            y += 2 * math.pi if y < 0 else 0.0
            diffs.append(wrap(x - y) ** 2)
        v = sum(diffs) / len(diffs)
        groups.setdefault(g, []).append((m, v))
    total, own = 0.0, []
    for g, members in groups.items():
        s = sum(v ** -p if v > 0 else math.inf for _, v in members)
        c = s ** (-1.0 / p) if s != math.inf else 0.0
        total += c
        if any(m == 1 for m, _ in members):
            own.append(c)
    return WEIGHT * total, own


def gradient_failures(out, label):
    failures = []
    lines = [l.split() for l in out.splitlines()]
    grad = [w for w in lines if len(w) == 10 and re.fullmatch(r"[A-Z0-9]+", w[0]) and w[2].isdigit()]
    if not grad:
        return ["%s: no gradient lines" % label]
    largest, bad = gradient_check(grad)
    if largest == 0.0:
        failures.append("%s: the gradient is 0" % label)
    for w, g, best in bad:
        failures.append("%s: gradient of %s %s: %s, discrepancy %s" % (label, w[0], w[2], g, best))
    return failures


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (pdb,) = args
    models = backbone_angles(pdb)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        fragments = write_fragments(os.path.join(work, "windows.ang"), models)
        macro = [
            "digits := 15", "weight_vdw := 0",
            "read pdb %s structure=1 unknown=skip info=none" % pdb,
            "read fra windows.ang", "fragment write file=first.fra",
            "read fra first.fra", "fragment write file=second.fra",
            "read fra windows.ang",
            "do k 1 $nd", "print \"ang ${angle($k)} ${dval($k)}\"", "end do",
            "weight_fra := %s" % WEIGHT,
            "print \"tf6 $tfcalc\"", "fragment set power=20", "print \"tf20 $tfcalc\"",
            "fragment set power=6",
            "randomize seed=11",
            "weight_fra := 10000", "read fra windows.ang", "print \"GRADIENT scale 1\"", "gradient",
            "read fra windows.ang scale=2", "print \"GRADIENT scale 2\"", "gradient",
            "fragment show histo"]
        run = run_quarn(quarn, lib, work, macro)
        out = run.stdout
        try:
            with open(os.path.join(work, "first.fra")) as f:
                first = f.read()
            with open(os.path.join(work, "second.fra")) as f:
                second = f.read()
        except OSError:
            print(out + run.stderr)
            print("quarn did not write the fragment files")
            return 1
        want = "read, %d angle fragment restraints." % len(fragments)
        if out.count(want) < 2:
            failures.append("read fra did not report %d fragments" % len(fragments))
        # Fragments of one group may change their order (the grouping sort
        # is not stable): the groups are compared as sets of fragments.
        if fragment_sets(first) != fragment_sets(second) or first.count("# Fragment") != len(fragments):
            failures.append("write, read, write changed the fragment file")
        current = {}
        for m in re.finditer(r"^\s*ang (\S+) (\S+) (\S+)", out, re.M):
            current[(int(m.group(2)), m.group(1))] = float(m.group(3)) / DEGREE
        for p, label in ((6.0, "tf6"), (20.0, "tf20")):
            m = re.search(r"^\s*%s (\S+)" % label, out, re.M)
            e, own = energy(fragments, current, p)
            got = float(m.group(1)) if m else None
            if got is None or abs(got - e) > 1e-9 * abs(e):
                failures.append("p = %g: energy %s, expected %.12g" % (p, got, e))
            if any(c >= 1e-6 for c in own):
                failures.append("p = %g: a group with model 1's fragment contributes %g" % (p, max(own)))
        parts = out.split("GRADIENT scale 2")
        failures += gradient_failures(parts[0].split("GRADIENT scale 1")[-1], "scale 1")
        failures += gradient_failures(parts[-1].split("cluster")[0], "scale 2")
        bins = [int(m.group(2)) for m in re.finditer(r"^\s*(\d+\.\d\d)\s+(\d+)\s*$", out, re.M)]
        if len(bins) != 19 or sum(bins) != len(fragments):
            failures.append("histogram %s does not count %d fragments" % (bins, len(fragments)))
    for f in failures[:20]:
        print(f)
    if failures:
        if os.environ.get("QUARN_CHECK_VERBOSE"):
            print(out)
        return 1
    print("%d fragments: files, energies, gradients and histogram agree" % len(fragments))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
