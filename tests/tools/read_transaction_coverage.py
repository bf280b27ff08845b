#!/usr/bin/python3
"""Every stored variable that a reader may change is saved by the read
transaction.

A failed read puts back what it changed (src/io/read_transaction.cpp, the
library through src/data/library_store.cpp). This check takes the
namespace-scope variables of the headers of the stores and reports each one
that neither of those files names and that the list below does not exempt,
so that a variable added to a store is not forgotten by the transaction.

usage: read_transaction_coverage.py SOURCE_DIR
"""
import os
import re
import sys

HEADERS = [
    "src/data/quarndata.h", "src/data/quarndata_molecule.h", "src/data/quarndata_library.h",
    "src/data/quarndata_restraints.h", "src/data/quarndata_peaks.h", "src/data/quarndata_structures.h",
    "src/data/quarndata_fragments.h", "src/data/quarndata_contacts.h", "src/data/quarndata_swap.h",
    "src/data/quarndata_dynamics.h", "src/data/quarndata_results.h",
    "src/calc/tree.h", "src/calc/coordinates.h", "src/calc/vdw_atoms.h", "src/calc/vdw_lists.h",
    "src/data/selectdata.h", "src/data/spectradata.h", "src/peaks/pikpeak_data.h",
    "src/restraints/fragment.h", "src/restraints/distpot.h", "src/restraints/hbond_module.h",
    "src/restraints/hydpho_module.h", "src/restraints/exposure_module.h", "src/enoe/enoe_data.h",
    "src/gridsearch/griddata.h", "src/assignment/asncontrol.h",
]

# Variables that no reader changes: settings, command state and results of
# other commands.
EXEMPT = {
    "iseed": "the random seed, a setting",
    "im": "status word of the last allocation",
    "libdir": "the library directory, a setting",
    "nconf": "result of the grid search", "ftfmin": "result of the grid search",
    "ftfmax": "result of the grid search",
    "as_avg": "result of assigncs", "maxscore": "result of assigncs",
    "u_norm": "setting of enoe", "u_normed": "setting of enoe",
    "algo": "setting of assigncs", "gengap": "setting of assigncs", "population": "setting of assigncs",
    "localit": "setting of assigncs", "stage": "state of assigncs", "j": "state of assigncs",
    "filenam": "setting of assigncs", "scoretable": "setting of assigncs", "starttime": "state of assigncs",
}

DECLARATION = re.compile(r"^inline\s+(?!constexpr\b)(?!const\b)[A-Za-z_:<>0-9, ]+?\s+([A-Za-z_]\w*)\s*(=|;|\{|,)")


def variables(path):
    names = []
    with open(path) as f:
        for line in f:
            line = line.split("//")[0]
            m = DECLARATION.match(line)
            if not m or "(" in line.split("=")[0]:
                continue
            rest = line[line.index(m.group(1)):].rstrip().rstrip(";")
            for part in re.split(r",(?![^()]*\))", rest):
                name = part.split("=")[0].strip()
                if re.fullmatch(r"[A-Za-z_]\w*", name):
                    names.append(name)
    return names


def main():
    source = sys.argv[1]
    covered = ""
    for f in ("src/io/read_transaction.cpp", "src/data/library_store.cpp"):
        with open(os.path.join(source, f)) as fh:
            covered += fh.read()
    words = set(re.findall(r"\b\w+\b", covered))
    missing = []
    total = 0
    for header in HEADERS:
        for name in variables(os.path.join(source, header)):
            total += 1
            # The error settings of the enoe command.
            if name.startswith("u_err"):
                continue
            if name not in words and name not in EXEMPT:
                missing.append(f"{header}: {name}")
    for m in missing:
        print("not saved by the read transaction:", m)
    print(f"{total} variables of {len(HEADERS)} headers, {len(missing)} not saved")
    return 1 if missing or total < 300 else 0


if __name__ == "__main__":
    sys.exit(main())
