#!/usr/bin/python3
"""Recomputes the zeta score of "structures validate" from the peak test
file it writes, on the peptide fixture of the end-to-end case
validate-peptide (5-model bundle, 2-D NOESY):

- zeta = sum of |contribution| over the sum of weights of the records the
  score used (contribution above -999), as printed to 3 decimals;
- every used record's contribution is its weight times its error value;
- with error_function=one, weight_mode=one, peak_mode=match_only the zeta
  is the share of matched records whose distances differ by more than
  10 % of the intensity distance;
- the complete score of the one spectrum equals its zeta;
- a second run gives the same zeta and leaves the picked volumes as read;
- with ten lists read before the picked one (simulated list 12) the zeta
  is the same and only the simulated list's own peaks are deleted.

    validate_peptide.py QUARN LIBDIR CASEDIR
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import report, run_quarn  # noqa: E402

FILES = ("peptide.seq", "peptide.prot", "bundle.pdb", "noesy.ucsf", "noesy.peaks")


def records(path):
    """Per record of a peak test file: flags and the numbers of its value line."""
    out = []
    lines = open(path).read().splitlines()
    i = 1
    while i < len(lines):
        if not lines[i].startswith("peak"):
            i += 1
            continue
        t = lines[i + 1].split()
        # ppm x3, intensity corr value_3, weight value_5 score distance
        # intensity_distance value_9 deviation, grid x3, atoms x2,
        # neighbours, matches, penalty, order parameter
        fields = [float(x) for x in t[:13]]
        nmatch = int(t[19])
        penalty = float(t[20])
        j = i + 2
        while not re.fullmatch(r"[TF]{4}", lines[j]):
            j += 1
        flags = lines[j]
        out.append({"corr": fields[4], "weight": fields[6], "score": fields[8], "dstr": fields[9], "dint": fields[10],
                    "nmatch": nmatch, "penalty": penalty, "measured": flags[0] == "T"})
        i = j + 1
    return out


def zeta_lines(text):
    return [float(m) for m in re.findall(r"zeta value: +([-0-9.]+)\.", text)]


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    quarn, lib, case = (os.path.abspath(a) for a in argv[1:])
    failures, outputs = [], []
    work = tempfile.mkdtemp()
    try:
        for f in FILES:
            shutil.copy(os.path.join(case, f), work)
        # the picked peaks of the fixture (its make_fixture.py)
        with open(os.path.join(case, "noesy.peaks")) as f:
            npicked = sum(1 for line in f if line.strip() and not line.startswith("#"))
        head = ["read seq peptide", "read prot peptide", "read pdb bundle", "structures radius",
                'read spectrum noesy.ucsf type=ucsf format="NOESY H1 H2" lwidth="18;18"',
                "read peaks noesy", 'print "volumes $vol(1) $vol(40) $vol(%d)"' % npicked]
        p = run_quarn(quarn, lib, work, head + ["structures validate", "structures val_complete"])
        outputs.append(p.stdout + p.stderr)
        zetas = zeta_lines(p.stdout)
        recs = records(os.path.join(work, "noesy.ucsf.test"))
        used = [r for r in recs if r["score"] > -999.0]
        if not zetas or not used:
            failures.append("no zeta line or no used record")
        else:
            z = sum(abs(r["score"]) for r in used) / sum(r["weight"] for r in used)
            if abs(z - zetas[0]) > 0.0015:
                failures.append("zeta from the test file %.5f, printed %.3f" % (z, zetas[0]))
            for r in used:
                if abs(r["score"] - r["weight"] * r["penalty"]) > 2e-5 and abs(r["score"]) > 1e-5:
                    failures.append("contribution %g is not weight %g x error %g" %
                                    (r["score"], r["weight"], r["penalty"]))
                    break
        final = re.findall(r"Final zeta value \(average of all spectra\): +([-0-9.]+)", p.stdout)
        if not final or not zetas or float(final[0]) != zetas[0]:
            failures.append("complete score %s differs from the zeta %s" % (final, zetas[:1]))

        p = run_quarn(quarn, lib, work, head + [
            "structures validate", "info := none",
            "structures validate peak_mode=match_only weight_mode=one error_function=one",
            "info := normal", 'print "volumes $vol(1) $vol(40) $vol(%d)"' % npicked])
        outputs.append(p.stdout + p.stderr)
        zetas2 = zeta_lines(p.stdout)
        vols = re.findall(r"volumes .*", p.stdout)
        if len(vols) != 2 or vols[0] != vols[1]:
            failures.append("picked volumes changed: %s" % vols)
        if len(zetas2) != 2 or not zetas or zetas2[0] != zetas[0]:
            failures.append("a second run gives %s, the first %s" % (zetas2[:1], zetas[:1]))
        recs = records(os.path.join(work, "noesy.ucsf.test"))
        matched = [r for r in recs if r["measured"] and r["nmatch"] >= 1]
        off = [r for r in matched if abs(r["dstr"] - r["dint"]) > 0.1 * r["dint"]]
        share = len(off) / len(matched) if matched else -1
        if len(zetas2) != 2 or abs(share - zetas2[1]) > 0.0005:
            failures.append("share of deviating matched peaks %.4f, printed %s" % (share, zetas2[1:]))

        p = run_quarn(quarn, lib, work, head[:5] + ["read peaks noesy append"] * 10 + [
            "read peaks noesy append", "info := none", "structures validate", "info := normal",
            'print "lists $npkl entries $npeaks"'])
        outputs.append(p.stdout + p.stderr)
        many = zeta_lines(p.stdout)
        counts = re.findall(r"lists (\d+) entries (\d+)", p.stdout)
        nsim = len(recs) - npicked
        if not many or not zetas or many[0] != zetas[0]:
            failures.append("with eleven picked lists the zeta is %s, not %s" % (many[:1], zetas[:1]))
        if counts != [("12", str(11 * npicked + nsim))]:
            failures.append("lists and entries after a validation of list 11: %s" % counts)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report(failures, "zeta of the peptide fixture recomputed from its peak test file", outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
