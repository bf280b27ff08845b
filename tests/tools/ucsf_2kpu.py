#!/usr/bin/python3
"""UCSF spectra of 2kpu (synthetic, made by an independent NMR data library; optional data) read
and written by quarn, against the numpy reader of ucsf_tools.py:

1. the numpy reader gives every sampled value of the samples table;
2. quarn reads each spectrum; the ppm of each sampled index, computed from
   ppm_min(d) and ppm_max(d) as ppm_max - (i - 1)(ppm_max - ppm_min)/N,
   equals the table's within 1e-4 ppm;
3. quarn writes each spectrum back: the data part is byte-identical to the
   original file's, and the header fields kept (dimensions, components,
   version; per axis nucleus, points, tile size, MHz, Hz, centre) are equal.

Usage: ucsf_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the spectra are
missing)."""
import csv
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
import ucsf_tools  # noqa: E402

SPECTRA = [("hsqc", "N15HSQC N H"), ("noesy_hsqc", "N15NOESY H1 N2 H2")]


def main(argv):
    args = quarn_tools.real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    files = {}
    for name, _ in SPECTRA:
        files[name] = (quarn_tools.optional_data("synthetic/2kpu/%s.ucsf" % name), quarn_tools.optional_data("synthetic/2kpu/%s_samples.csv" % name))
        if None in files[name]:
            return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lines = ["read nef %s" % nef]
        for n, (name, fmt) in enumerate(SPECTRA):
            spectrum, _ = files[name]
            lines.append('read spectrum %s type=ucsf format="%s"' % (spectrum, fmt))
            lines += quarn_tools.ppm_lines(name, 3)
            lines.append("write spectrum %s/out_%s.ucsf type=ucsf" % (work, name))
        run = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        if run.returncode != 0 or "ERROR" in run.stdout:
            print(run.stdout, run.stderr)
            return 1
        ppm = quarn_tools.printed_ppm(run.stdout)
        for name, _ in SPECTRA:
            spectrum, samples = files[name]
            h, values = ucsf_tools.read_ucsf(spectrum)
            rows = list(csv.DictReader(open(samples)))
            # 1. the independent reader against the table
            bad = [r for r in rows if values[tuple(int(r["i%d" % (k + 1)]) - 1 for k in range(h["ndim"]))] !=
                   float(r["ucsf"])]
            if bad or not rows:
                failures.append("%s: %d of %d samples differ from the numpy reader" % (name, len(bad), len(rows)))
            # 2. ppm of the sampled indices from ppm_min and ppm_max
            worst = quarn_tools.scale_error(ppm, name, [a["points"] for a in h["axes"]], rows)
            if worst > 1e-4:
                failures.append("%s: ppm of sampled indices off by %.2e" % (name, worst))
            # 3. the written file
            out = os.path.join(work, "out_%s.ucsf" % name)
            w, _ = ucsf_tools.read_header(out)
            for key in ("ndim", "ncomp", "version"):
                if w[key] != h[key]:
                    failures.append("%s: header %s %s, expected %s" % (name, key, w[key], h[key]))
            for a, b in zip(w["axes"], h["axes"]):
                for key in ("nucleus", "points", "tile", "mhz", "sw", "centre"):
                    if a[key] != b[key]:
                        failures.append("%s: axis %s %s, expected %s" % (name, key, a[key], b[key]))
            if ucsf_tools.data_bytes(out) != ucsf_tools.data_bytes(spectrum):
                failures.append("%s: written data differ from the original's" % name)
            print("%s: %d samples, ppm within %.1e, written file checked" % (name, len(rows), worst))
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
