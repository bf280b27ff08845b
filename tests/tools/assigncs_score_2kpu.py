#!/usr/bin/env python3
"""Real-data check of initdata in evaluation mode on 2kpu.

usage: assigncs_score_2kpu.py QUARN LIBDIR DATADIR

synth_peaks.py makes the triple-resonance lists of the deposited 2kpu shifts
without noise. quarn reads the deposited shifts as reference before init,
then "assigncs init eval" and "assigncs initdata": initdata prints "Compare
to reference", prepares the score and reaches its last stage, so that
"assigncs statistics" is accepted afterwards (no stage message, no error)
and the program ends normally.
Exits 1 when the data set is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import real_data_args, report, run_quarn  # noqa: E402
from synth_peaks import make_lists, peak_list_lines  # noqa: E402

TYPES = ["N15HSQC", "HNCO", "HNCA", "HN(CO)CA", "HNCACB", "CBCA(CO)NH"]


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        counts = make_lists(nef, work, types=TYPES)
        run_quarn(quarn, lib, work, [f"read nef {nef}", "write prot ref.prot"])
        lines = [f"read nef {nef}", "read prot ref.prot reference"]
        lines += peak_list_lines(counts)
        lines += ["assigncs init eval", "assigncs initdata", 'print "AFTER INITDATA"',
                  "assigncs statistics", 'print "AFTER STATISTICS"']
        proc = run_quarn(quarn, lib, work, lines)
        out = proc.stdout + proc.stderr
    if proc.returncode != 0:
        failures.append(f"quarn ended with status {proc.returncode}")
    if "Compare to reference" not in out:
        failures.append('no line "Compare to reference"')
    if "no reference shifts given" in out:
        failures.append("the reference shifts were not found")
    for marker in ("AFTER INITDATA", "AFTER STATISTICS"):
        if marker not in out:
            failures.append(f"no {marker}")
    for message in ("init/initdata has to be called", "init has not been called", "ERROR"):
        if message in out:
            failures.append(f'"{message}" reported')
    return report(failures, f"OK: {sum(counts.values())} peaks in {len(counts)} lists; stage reached", [out])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
