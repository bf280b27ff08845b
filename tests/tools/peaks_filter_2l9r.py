#!/usr/bin/env python3
"""The peak filter on the 15N NOESY list of the real data set 2l9r.

Usage: peaks_filter_2l9r.py QUARN LIBDIR DATADIR

The 15N NOESY list of 2l9r.nef is turned into an XEASY list by
nef_noesy_to_xeasy.py; a 15N-HSQC list is written here from the amide
shifts (H, N) of the NEF shift list. quarn filters the NOESY list
("peaks filter labels=H2,N2 reflabels=H,N tolerance=0.03,0.4") against the
HSQC list and writes the peaks it keeps; they must be the peaks whose
(H2, N2) lie within 0.03 and 0.4 ppm of some (H, N) pair, found here by a
plain scan.

Exit status 0 when everything agrees, 1 otherwise; 1 also without the data.
"""
import os
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
from nef_noesy_to_xeasy import frames  # noqa: E402
from quarn_tools import nef_to_xeasy, run_quarn, real_data_args  # noqa: E402

TOL_H, TOL_N = 0.03, 0.4


def peaks(path):
    """{peak number: [shifts]} of an XEASY list (first rows only)."""
    out = {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or line.startswith("#") or not w[0].isdigit() or len(w) < 4:
                continue
            ndim = 3 if "." in w[3] else 2
            out[int(w[0])] = [float(x) for x in w[1:1 + ndim]]
    return out


def main(argv):
    args = real_data_args(argv, __doc__, "2l9r", "2l9r.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    amides = {}
    for name, _, loops in frames(nef):
        if not name.startswith("nef_chemical_shift_list"):
            continue
        for tags, rows in loops:
            if "atom_name" not in tags:
                continue
            for r in rows:
                if r["atom_name"] in ("H", "N"):
                    amides.setdefault((r["chain_code"], r["sequence_code"]), {})[r["atom_name"]] = float(r["value"])
        break
    pairs = [(a["H"], a["N"]) for a in amides.values() if "H" in a and "N" in a]
    with tempfile.TemporaryDirectory() as work:
        nef_to_xeasy(nef, lib, work)
        with open(os.path.join(work, "hsqc.peaks"), "w") as f:
            f.write("# Number of dimensions 2\n#SPECTRUM N15HSQC H N\n")
            for k, (h, n) in enumerate(pairs, 1):
                f.write("%6d %8.3f %8.3f 1 U   1.000E+05  0.000E+00 e 0  0 0\n" % (k, h, n))
        commands = [
            'read nef %s take="nef_molecular_system nef_chemical_shift_list" info=none' % nef,
            "read peaks nnoe_final.peaks info=none", "read peaks hsqc.peaks append info=none",
            'peaks filter selection="** list=1" refsel="** list=2" labels=H2,N2 reflabels=H,N '
            "tolerance=%g,%g" % (TOL_H, TOL_N),
            "write peaks kept.peaks info=none"]
        run = run_quarn(quarn, lib, work, commands, macro=False)
        kept_path = os.path.join(work, "kept.peaks")
        if not os.path.exists(kept_path):
            print(run.stdout + run.stderr)
            print("quarn did not write the kept peaks")
            return 1
        noesy = peaks(os.path.join(work, "nnoe_final.peaks"))
        want = sorted(p for p, s in noesy.items()
                      if any(abs(s[1] - h) <= TOL_H and abs(s[2] - n) <= TOL_N for h, n in pairs))
        got = sorted(peaks(kept_path))
        print("2l9r filter: %d of %d peaks kept (scan: %d), %d amide pairs"
              % (len(got), len(noesy), len(want), len(pairs)))
        if got != want:
            print("FAILED: kept peaks differ: only quarn %s, only scan %s"
                  % (sorted(set(got) - set(want))[:10], sorted(set(want) - set(got))[:10]))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
