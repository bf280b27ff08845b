#!/usr/bin/env python3
"""Writes the backbone atoms N, CA and C of every model of a PDB bundle to
a new PDB file (the form in which data/real keeps the reference bundles of
the CASD-NMR targets: all that bundle_compare.py reads of a reference).

Usage: backbone_bundle.py IN.pdb OUT.pdb [REMARK...]

Each further argument becomes a REMARK 250 line at the top of the file.
"""
import sys

import gemmi


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    st = gemmi.read_structure(argv[1])
    st.remove_hydrogens()
    for model in st:
        for chain in model:
            for res in chain:
                for k in reversed(range(len(res))):
                    if res[k].name not in ("N", "CA", "C"):
                        del res[k]
    st.remove_empty_chains()
    text = st.make_minimal_pdb()
    with open(argv[2], "w") as f:
        for r in argv[3:]:
            f.write("REMARK 250 %s\n" % r)
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
