#!/usr/bin/python3
"""Bruker, AZARA and XEASY spectra of 2kpu (synthetic, made by an independent NMR data library;
optional data) read and written by quarn, against the numpy readers and
writers of spectrum_formats.py and ucsf_tools.py:

1. Bruker (hsqc.bruker/2rr, noesy_hsqc.bruker/3rrr): read by quarn and
   written as UCSF, equal point for point to the UCSF file of the same
   spectrum and to the samples table's bruker column; the ppm scale of the
   sampled indices (from ppm_min, ppm_max) equals the table's within 1e-4.
   Variants made here: procs with "##$AXNAME= <>", and the data rewritten
   big-endian with "##$BYTORDP= 1": both read to the same values.
   Written back by quarn as Bruker: the data file is byte-identical to
   the generating library's, SI, XDIM, SW_p and SF are equal (as single precision) and
   OFFSET agrees within 1e-5.
2. hsqc.ucsf (checked against the samples table first) written here as
   AZARA (float32 blocks 60 x 100 with padded edge blocks, refpt 1), XEASY
   16-bit (submatrices 48 x 100, uneven edges) and XEASY 8-bit; read by
   quarn and written as UCSF: AZARA values equal the source exactly; XEASY
   values equal this script's decoding of its codes exactly and the source
   within 0.1 % for magnitudes above 2; both ppm scales equal the UCSF
   file's within 1e-4 ppm.

Usage: spectra_formats_2kpu.py QUARN LIBDIR DATADIR (exit 77 when the
spectra are missing)."""
import csv
import os
import re
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quarn_tools  # noqa: E402
import spectrum_formats as sf  # noqa: E402
import ucsf_tools  # noqa: E402

SPECTRA = [("hsqc", "2rr", "N15HSQC N H"), ("noesy_hsqc", "3rrr", "N15NOESY H1 N2 H2")]


def main(argv):
    args = quarn_tools.real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    files = {}
    for name, dfile, _ in SPECTRA:
        files[name] = [quarn_tools.optional_data("synthetic/2kpu/%s.bruker/%s" % (name, dfile)),
                       quarn_tools.optional_data("synthetic/2kpu/%s.ucsf" % name),
                       quarn_tools.optional_data("synthetic/2kpu/%s_samples.csv" % name)]
        if None in files[name]:
            return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        lines = ["read nef %s" % nef]
        # 1. Bruker, its variants and the written copies
        for name, dfile, fmt in SPECTRA:
            bruker, ucsf, _ = files[name]
            src = os.path.dirname(bruker)
            h, _ = ucsf_tools.read_header(ucsf)
            ndim = h["ndim"]
            for variant in ("unnamed", "big"):
                d = os.path.join(work, "%s_%s" % (variant, name))
                os.makedirs(d)
                for p in os.listdir(src):
                    if p.startswith("proc"):
                        text = open(os.path.join(src, p)).read()
                        if variant == "unnamed":
                            text = re.sub(r"##\$AXNAME= <[^>]*>", "##$AXNAME= <>", text)
                        else:
                            text = text.replace("##$BYTORDP= 0", "##$BYTORDP= 1")
                        open(os.path.join(d, p), "w").write(text)
                words = np.fromfile(bruker, dtype="<i4")
                (words.astype(">i4") if variant == "big" else words).tofile(os.path.join(d, dfile))
            os.makedirs(os.path.join(work, "out_" + name))
            lines.append('read spectrum %s type=bruker format="%s"' % (bruker, fmt))
            lines += quarn_tools.ppm_lines("bruker_" + name, ndim)
            lines.append("write spectrum %s/b_%s.ucsf type=ucsf" % (work, name))
            lines.append("write spectrum %s/out_%s/%s type=bruker" % (work, name, dfile))
            for variant in ("unnamed", "big"):
                lines.append('read spectrum %s/%s_%s/%s type=bruker format="%s"' % (work, variant, name, dfile, fmt))
                lines.append("write spectrum %s/%s_%s.ucsf type=ucsf" % (work, variant, name))
            lines.append('read spectrum %s type=ucsf format="%s"' % (ucsf, fmt))
            lines += quarn_tools.ppm_lines("ucsf_" + name, ndim)
        # 2. the chain through AZARA and XEASY files written here
        _, ucsf, samples = files["hsqc"]
        h, source = ucsf_tools.read_ucsf(ucsf)
        rows = list(csv.DictReader(open(samples)))
        bad = [r for r in rows if source[int(r["i1"]) - 1, int(r["i2"]) - 1] != float(r["ucsf"])]
        if bad or not rows:
            failures.append("hsqc.ucsf: %d of %d samples differ from the numpy reader" % (len(bad), len(rows)))
        top = [a["centre"] + a["sw"] / a["mhz"] / 2 for a in h["axes"]]
        sf.write_azara(os.path.join(work, "chain"), source, [60, 100],
                       [{"sf": a["mhz"], "sw": a["sw"], "refppm": t, "refpt": 1, "nuc": a["nucleus"]}
                        for a, t in zip(h["axes"], top)])
        xe = [{"sf": a["mhz"], "sweep": np.float32(a["sw"]) / np.float32(a["mhz"]), "max": t, "ident": a["nucleus"]}
              for a, t in zip(h["axes"], top)]
        codes16 = sf.write_xeasy(os.path.join(work, "chain"), source, [48, 100], xe, 16)
        codes8 = sf.write_xeasy(os.path.join(work, "chain8"), source, [32, 64], xe, 8)
        fmt = SPECTRA[0][2]
        for tag, line in (("azara", 'read spectrum %s/chain.spc type=azara format="%s"' % (work, fmt)),
                          ("xeasy", 'read spectrum %s/chain format="%s"' % (work, fmt)),
                          ("xeasy8", 'read spectrum %s/chain8.3D.param type=xeasy format="%s"' % (work, fmt))):
            lines.append(line)
            lines += quarn_tools.ppm_lines(tag, 2)
            lines.append("write spectrum %s/%s.ucsf type=ucsf" % (work, tag))
        run = quarn_tools.run_quarn(quarn, lib, work, lines, macro=False)
        if run.returncode != 0 or "ERROR" in run.stdout:
            print(run.stdout, run.stderr)
            return 1
        ppm = quarn_tools.printed_ppm(run.stdout)

        for name, dfile, _ in SPECTRA:
            bruker, ucsf, samples = files[name]
            h, values = ucsf_tools.read_ucsf(ucsf)
            points = [a["points"] for a in h["axes"]]
            rows = list(csv.DictReader(open(samples)))
            _, read = ucsf_tools.read_ucsf(os.path.join(work, "b_%s.ucsf" % name))
            if not np.array_equal(read, values):
                failures.append("%s: Bruker read differs from the UCSF file" % name)
            idx = lambda r: tuple(int(r["i%d" % (k + 1)]) - 1 for k in range(h["ndim"]))  # noqa: E731
            bad = [r for r in rows if read[idx(r)] != float(r["bruker"])]
            if bad:
                failures.append("%s: %d of %d sampled Bruker values differ" % (name, len(bad), len(rows)))
            for tag in ("bruker_", "ucsf_"):
                worst = quarn_tools.scale_error(ppm, tag + name, points, rows)
                if worst > 1e-4:
                    failures.append("%s: %s ppm off by %.2e" % (name, tag, worst))
            for variant in ("unnamed", "big"):
                _, v = ucsf_tools.read_ucsf(os.path.join(work, "%s_%s.ucsf" % (variant, name)))
                if not np.array_equal(v, values):
                    failures.append("%s: variant %s reads other values" % (name, variant))
            out = os.path.join(work, "out_" + name)
            if open(os.path.join(out, dfile), "rb").read() != open(bruker, "rb").read():
                failures.append("%s: written Bruker data differ from the generating library's" % name)
            src = os.path.dirname(bruker)
            for p in ("procs", "proc2s", "proc3s")[:h["ndim"]]:
                mine, theirs = sf.read_procs(os.path.join(out, p)), sf.read_procs(os.path.join(src, p))
                for key in ("SI", "XDIM"):
                    if int(mine[key]) != int(theirs[key]):
                        failures.append("%s %s: %s %s, generating library %s" % (name, p, key, mine[key], theirs[key]))
                for key in ("SW_p", "SF"):
                    if np.float32(float(mine[key])) != np.float32(float(theirs[key])):
                        failures.append("%s %s: %s %s, generating library %s" % (name, p, key, mine[key], theirs[key]))
                if abs(float(mine["OFFSET"]) - float(theirs["OFFSET"])) > 1e-5:
                    failures.append("%s %s: OFFSET %s, generating library %s" % (name, p, mine["OFFSET"], theirs["OFFSET"]))
                if not os.path.isfile(os.path.join(out, p[:-1])):
                    failures.append("%s: no %s beside the data file" % (name, p[:-1]))
            print("%s: Bruker read, variants and written files checked" % name)

        h, _ = ucsf_tools.read_header(files["hsqc"][1])
        for tag in ("azara", "xeasy", "xeasy8"):
            for d in (1, 2):
                a = ppm[(tag, d)]
                b = ppm[("ucsf_hsqc", d)]
                if max(abs(a[0] - b[0]), abs(a[1] - b[1])) > 1e-4:
                    failures.append("%s: ppm range of axis %d %s, UCSF %s" % (tag, d, a, b))
        _, azara = ucsf_tools.read_ucsf(os.path.join(work, "azara.ucsf"))
        if not np.array_equal(azara, source):
            failures.append("azara: values differ from the source")
        _, xeasy = ucsf_tools.read_ucsf(os.path.join(work, "xeasy.ucsf"))
        if not np.array_equal(xeasy, sf.decode16(codes16)):
            failures.append("xeasy: values differ from the decoding of the codes")
        big = np.abs(source) > 2
        rel = np.abs(xeasy[big] - source[big]) / np.abs(source[big])
        if rel.size == 0 or rel.max() > 1e-3:
            failures.append("xeasy: values off the source by %.2e" % (rel.max() if rel.size else -1))
        _, xeasy8 = ucsf_tools.read_ucsf(os.path.join(work, "xeasy8.ucsf"))
        if not np.array_equal(xeasy8, sf.decode8(codes8)):
            failures.append("xeasy 8-bit: values differ from the decoding of the codes")
        print("chain: AZARA, XEASY 16-bit and 8-bit checked")
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
