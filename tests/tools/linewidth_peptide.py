#!/usr/bin/python3
"""Checks the line widths that "structures validate" estimates, and what
it builds on them, against numpy on the spectra of the end-to-end case
linewidth (peptide bundle, 2-D NOESYs with Lorentz and Gauss lines of 15
and 35 Hz half width, noise, a water ridge; make_fixture.py there):

- the documented estimate done in numpy lies within a quarter of a grid
  step of the widths built into the spectra;
- a run given the numpy estimate as lwidth writes the same peak test file
  as the run that estimates it (Lorentz and Gauss);
- every neighbour list of the test file is the set of picked records
  inside the ellipse of 10 half widths around the record, counted in numpy;
- the same spectrum with negative sign gives the same fit scores;
- the water band 4.6..4.8 ppm along H1 deletes exactly the simulated
  records inside it and no others;
- the printed table of matched peaks per distance class counts the
  matched records of the test file by their distances.

    linewidth_peptide.py QUARN LIBDIR CASEDIR
"""
import importlib.util
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import report, run_quarn  # noqa: E402
from ucsf_tools import read_ucsf  # noqa: E402

FILES = ("peptide.seq", "peptide.prot", "bundle.pdb", "lorentz.ucsf", "lorentz.peaks", "gauss.ucsf", "gauss.peaks")
HEAD = ["read seq peptide", "read prot peptide", "read pdb bundle", "structures radius"]


def fixture(case):
    found = importlib.util.spec_from_file_location("make_fixture", os.path.join(case, "make_fixture.py"))
    mf = importlib.util.module_from_spec(found)
    found.loader.exec_module(mf)
    return mf


def records(path):
    """Per record of a peak test file: number, ppm, distance, match count,
    neighbours and flags."""
    lines = open(path).read().splitlines()
    out, i = [], 1
    while i < len(lines):
        num = int(lines[i][5:10])
        f = lines[i + 1].split()
        nn = int(f[18])
        neigh = [int(x) for x in lines[i + 2].split()[1:]] if nn > 0 else []
        nm = int(lines[i + 3][10:13])
        j = i + 4 + (1 if nm > 0 else 0)
        out.append({"num": num, "ppm": [float(f[0]), float(f[1])], "dist": float(f[9]),
                    "nmatch": int(f[19]), "neigh": neigh, "flags": lines[j]})
        i = j + 1
    return out


def validate(quarn, lib, work, spectrum, options, peaks, test):
    written = os.path.join(work, spectrum + ".test")
    if os.path.exists(written):
        os.remove(written)  # no file of an earlier run stands in for this one's
    p = run_quarn(quarn, lib, work, HEAD + ["info := none", 'read spectrum %s type=ucsf format="NOESY H1 H2" %s'
                                            % (spectrum, options), "read peaks " + peaks, "info := normal",
                                            "structures validate"], macro=False)
    shutil.copy(os.path.join(work, spectrum + ".test"), os.path.join(work, test))
    return p.stdout + p.stderr


def dist_class(d):
    if not d > 0:
        return -1
    for k, b in ((7, 5.0), (6, 4.0), (5, 3.0), (4, 2.0), (3, 1.0), (2, 0.5)):
        if d >= b:
            return k
    return 1


def main(quarn, lib, case):
    mf = fixture(case)
    work = tempfile.mkdtemp()
    for f in FILES:
        shutil.copy(os.path.join(case, f), work)
    failures, outputs = [], []
    widths = {}
    for kind in ("lorentz", "gauss"):
        _, data = read_ucsf(os.path.join(work, kind + ".ucsf"))
        grid = []
        for line in open(os.path.join(work, kind + ".peaks")):
            if not line.startswith("#"):
                p = line.split()
                grid.append((mf.index(float(p[1]), mf.N[0]), mf.index(float(p[2]), mf.N[1])))
        _, w = mf.estimate(data, grid, kind)
        widths[kind] = w
        for d in range(2):
            step = mf.SW / mf.N[d]
            if abs(w[d] * mf.MHZ - mf.HALF_HZ[d]) > 0.25 * step:
                failures.append("%s axis %d: estimate %.3f Hz, built %.1f Hz" % (kind, d + 1, w[d] * mf.MHZ,
                                                                                mf.HALF_HZ[d]))
        shape = "" if kind == "lorentz" else " lshape=gauss"
        out1 = validate(quarn, lib, work, kind + ".ucsf", shape.strip(), kind, "estimated.test")
        given = 'lwidth="%.8f;%.8f"%s' % (2 * w[0] * mf.MHZ, 2 * w[1] * mf.MHZ, shape)
        out2 = validate(quarn, lib, work, kind + ".ucsf", given, kind, "given.test")
        outputs += [out1, out2]
        for t, what in ((out1, "estimated"), (out2, "given")):
            if "chose" not in t:
                failures.append("%s: no validation with %s widths" % (kind, what))
        if open(os.path.join(work, "estimated.test")).read() != open(os.path.join(work, "given.test")).read():
            failures.append("%s: the estimated widths are not those of numpy (peak test files differ)" % kind)
        recs = records(os.path.join(work, "estimated.test"))
        h = (10 * w[0], 10 * w[1])
        for r in recs:
            mine = [q["num"] for q in recs if q["flags"][0] == "T" and
                    sum(((q["ppm"][d] - r["ppm"][d]) / h[d]) ** 2 for d in range(2)) <= 1.0]
            if mine != r["neigh"]:
                failures.append("%s record %d: neighbours %s, numpy %s" % (kind, r["num"], r["neigh"], mine))
        if kind == "lorentz":
            matched = [0] * 8
            for r in recs:
                c = dist_class(r["dist"])
                if r["flags"][0] == "T" and r["flags"][3] == "T" and r["nmatch"] >= 1 and c > 0:
                    matched[c] += 1
            table = re.search(r"MATCHES.*?\n((?:.*\n){7})", out1)
            printed = [int(x.split(":")[1]) for x in table.group(1).splitlines()] if table else []
            if printed != matched[1:]:
                failures.append("matched per class %s, numpy %s" % (printed, matched[1:]))
    # negative lines
    pos = validate(quarn, lib, work, "lorentz.ucsf", "", "lorentz", "pos.test")
    neg = validate(quarn, lib, work, "lorentz.ucsf", "scale=-1", "lorentz", "neg.test")
    outputs += [neg]
    fit = [re.findall(r"fit score: (\S+)", t) for t in (pos, neg)]
    if not fit[0] or fit[0] != fit[1]:
        failures.append("fit scores %s of the positive lines, %s of the negative" % (fit[0], fit[1]))
    # water band
    water = validate(quarn, lib, work, "lorentz.ucsf", "water=4.6..4.8,H1", "lorentz", "water.test")
    outputs += [water]
    before = [tuple(r["ppm"]) for r in records(os.path.join(work, "pos.test")) if r["flags"][0] == "F"]
    after = [tuple(r["ppm"]) for r in records(os.path.join(work, "water.test")) if r["flags"][0] == "F"]
    inside = [p for p in before if 4.6 <= p[0] <= 4.8]
    if sorted(after) != sorted(p for p in before if not 4.6 <= p[0] <= 4.8) or not inside:
        failures.append("water band: %d simulated before, %d inside, %d after" % (len(before), len(inside),
                                                                                 len(after)))
    if "%d peaks deleted." % len(inside) not in water:
        failures.append("water band: no message of %d peaks deleted" % len(inside))
    ok = ("line widths: Lorentz %.3f %.3f Hz, Gauss %.3f %.3f Hz (built %.0f %.0f); neighbours, negative lines, "
          "%d of %d simulated peaks in the water band, class table: all as numpy"
          % (widths["lorentz"][0] * mf.MHZ, widths["lorentz"][1] * mf.MHZ, widths["gauss"][0] * mf.MHZ,
             widths["gauss"][1] * mf.MHZ, mf.HALF_HZ[0], mf.HALF_HZ[1], len(inside), len(before)))
    code = report(failures, ok, outputs)
    shutil.rmtree(work)
    return code


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
