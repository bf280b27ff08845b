#!/usr/bin/env python3
"""The DNA duplex with homeodomain 1nk2 read from its NEF file: usage
na_1nk2.py QUARN LIBDIR DATADIR.

quarn reads real/1nk2/1nk2.nef with unknown=warning. The two DNA strands
(chains A and B) and the protein (chain C) are built with linker residues
between the chains; every row of the file that quarn cannot read is listed
by line number, and none of them may name a nucleotide: all DNA shifts,
DNA-DNA distance rows and base-pair hydrogen-bond rows are stored. The rows
with anonymous atom names (HB2|HB3) belong to the protein and are counted.
Exit 0 when all hold, 1 otherwise."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import run_quarn, script_args  # noqa: E402

DNA = {"DA", "DC", "DG", "DT"}


def main():
    args = script_args(sys.argv, __doc__)
    if args is None:
        return 2
    quarn, lib, data = args
    nef = os.path.join(data, "real", "1nk2", "1nk2.nef")
    with open(nef) as f:
        lines = f.read().split("\n")
    # rows of the file by frame: DNA shifts, DNA-DNA distances, anonymous names
    frame, counts, anonymous = "", {"shift": 0, "distance": 0, "hbond": 0}, 0
    for l in lines:
        w = l.split()
        if w and w[0].startswith("save_") and len(w[0]) > 5:
            frame = w[0][5:]
        if any("|" in x for x in w):
            anonymous += 1
        names = [x for x in w if x in DNA]
        if "chemical_shift_list" in frame and len(w) >= 4 and w[2] in DNA:
            counts["shift"] += 1
        elif "distance_restraint" in frame and len(names) == 2:
            counts["hbond" if "hBond" in frame else "distance"] += 1
    faults = []
    with tempfile.TemporaryDirectory() as work:
        p = run_quarn(quarn, lib, work, ["read nef %s unknown=warning info=full" % nef,
                                         "print \"residues ${nr}\""])
        out = p.stdout + p.stderr
    if p.returncode != 0 or "ERROR" in out:
        faults.append("quarn failed")
    unread = [int(m) for m in re.findall(r"Cannot read line (\d+)", out)]
    bad = [n for n in unread if any(x in DNA for x in lines[n - 1].split())]
    if bad:
        faults.append("%d unread rows name nucleotides, first line %d" % (len(bad), bad[0]))
    if "Chain breaks          : 2 (40 linker residues)" not in out:
        faults.append("not two chain breaks with 20 linkers each")
    if "residues 149" not in out:
        faults.append("not 109 residues and 40 linkers")
    print("1nk2: %d DNA shift rows, %d DNA-DNA distance rows, %d hydrogen-bond rows read; "
          "%d rows unread (protein), %d rows with anonymous names" %
          (counts["shift"], counts["distance"], counts["hbond"], len(unread), anonymous))
    for f in faults:
        print("na_1nk2: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
