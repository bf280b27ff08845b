#!/usr/bin/python3
"""structures validate on the synthetic 3-D NOESY of 2kpu (optional data)
with the deposited bundle, the shifts of 2kpu.nef and the truth peaks
(noesy_hsqc_peaks.csv) as the picked list, their heights as volumes, the
spectrum read with its true widths and raw_intensity:

- the heights are 1.28e8 d^-6 for d >= 1.8 A (d of model 1), so for every
  matched picked peak off the diagonal with such a height the intensity
  distance of the peak test file over d is one common factor (within
  0.5 %), and that factor lies in 0.8..1.2;
- the zeta recomputed from the peak test file equals the printed one;
- val_complete prints the zeta of the one spectrum;
- a second run gives the same zeta and leaves the picked volumes unchanged.

Usage: validate_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the spectrum is
missing)."""
import csv
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
from quarn_tools import optional_data, report  # noqa: E402
from validate_peptide import records, zeta_lines  # noqa: E402


def main(argv):
    args = quarn_tools.script_args(argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    spectrum = optional_data("synthetic/2kpu/noesy_hsqc.ucsf")
    table = optional_data("synthetic/2kpu/noesy_hsqc_peaks.csv")
    if spectrum is None or table is None:
        return 77
    files = quarn_tools.real_files(data, "2kpu", "2kpu.nef", "2kpu.pdb")
    if files is None:
        return 1
    nef, pdb = files
    rows = list(csv.DictReader(open(table)))
    failures, outputs = [], []
    with tempfile.TemporaryDirectory() as work:
        # The peak test file goes beside the spectrum's name: a link in work.
        os.symlink(spectrum, os.path.join(work, "noesy_hsqc.ucsf"))
        with open(os.path.join(work, "truth.peaks"), "w") as out:
            out.write("# Number of dimensions 3\n#SPECTRUM N15NOESY H1 N2 H2\n")
            for i, r in enumerate(rows, 1):
                out.write("%7d %8.3f %8.3f %8.3f 1 U   %11.4E  0.000E+00 e 0  0     0     0\n" %
                          (i, float(r["ppm1"]), float(r["ppm2"]), float(r["ppm3"]), float(r["height"])))
        lines = ["read nef " + nef, "read pdb %s unknown=skip" % pdb, "structures radius",
                 'read spectrum noesy_hsqc.ucsf type=ucsf format="N15NOESY H1 N2 H2" lwidth="110;70;80"',
                 "read peaks truth", 'print "volumes $vol(1) $vol(900) $vol(1824)"', "info := none",
                 "structures validate raw_intensity", "structures val_complete"]
        p = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        outputs.append(p.stdout + p.stderr)
        zetas = zeta_lines(p.stdout)
        recs = records(os.path.join(work, "noesy_hsqc.ucsf.test"))
        ratios = []
        for k, r in enumerate(rows):
            h = float(r["height"])
            if k >= len(recs) or recs[k]["nmatch"] < 1 or h > 2.0e6 or r["ppm1"] == r["ppm3"]:
                continue
            ratios.append(recs[k]["dint"] / (1.28e8 / h) ** (1.0 / 6.0))
        if len(ratios) < 100:
            failures.append("only %d matched peaks off the diagonal" % len(ratios))
        else:
            lo, hi = min(ratios), max(ratios)
            mid = sorted(ratios)[len(ratios) // 2]
            print("%d matched peaks: d_int / d = %.5f .. %.5f" % (len(ratios), lo, hi))
            if (hi - lo) / mid > 0.005 or not 0.8 <= mid <= 1.2:
                failures.append("intensity distances are not one factor 0.8..1.2 of d")
        used = [r for r in recs if r["score"] > -999.0]
        if not zetas or not used:
            failures.append("no zeta line or no used record")
        else:
            z = sum(abs(r["score"]) for r in used) / sum(r["weight"] for r in used)
            print("zeta printed %.3f, from the test file %.5f" % (zetas[0], z))
            if abs(z - zetas[0]) > 0.0015:
                failures.append("zeta from the test file differs")
        final = re.findall(r"Final zeta value \(average of all spectra\): +([-0-9.]+)", p.stdout)
        if not final or not zetas or float(final[0]) != zetas[0]:
            failures.append("complete score %s, zeta %s" % (final, zetas[:1]))

        p = quarn_tools.run_quarn(quarn, lib, work, lines[:-1] + [
            "structures validate raw_intensity", "info := normal",
            'print "volumes $vol(1) $vol(900) $vol(1824)"'], macro=False)
        outputs.append(p.stdout + p.stderr)
        again = zeta_lines(p.stdout)
        vols = re.findall(r"volumes .*", p.stdout)
        if len(again) != 2 or not zetas or again[0] != again[1] or again[0] != zetas[0]:
            failures.append("two runs give %s" % again)
        if len(vols) != 2 or vols[0] != vols[1]:
            failures.append("picked volumes changed: %s" % vols)
    return report(failures, "validate on noesy_hsqc of 2kpu agrees with the truth", outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
