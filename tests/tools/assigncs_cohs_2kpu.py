#!/usr/bin/env python3
"""Real-data check of the cohs and expected peaks of assigncs on 2kpu.

usage: assigncs_cohs_2kpu.py QUARN LIBDIR DATADIR

synth_peaks.py makes the triple-resonance lists of the deposited 2kpu shifts
with an HBHA(CO)NH list. quarn writes the deposited shifts of the NEF file
as a shift list and reads it back as reference, reads the lists, makes the expected peaks of each list
and asks their number ("peaks expinquire"); then "assigncs init" and
initdata.
- Run 1: init has cleared the working shifts, so no "assigned frequencies
  found" line appears; the lines "E_j expected Peaks for list ..." add up to
  "Number of exp Peaks: E" and each E_j is the expinquire count of its list;
  "assigncs fixed" reports "No chemical shift file.".
- Run 2: after init the deposited shifts are read as the working list with
  HB2 and HB3 exchanged in 10 residues; initdata reports "Switch k
  frequencies" with k the exchanged pairs whose shifts differ by more than
  the H tolerance, and nshifts stays the number of shifts read through
  initdata and statistics.
Exits 1 when the data set is missing.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import real_data_args, report, run_quarn  # noqa: E402
from synth_peaks import FILE_NAMES, make_lists, peak_list_lines, read_shifts  # noqa: E402

TYPES = ["N15HSQC", "HNCO", "HNCA", "HN(CO)CA", "HNCACB", "CBCA(CO)NH", "HBHA(CO)NH"]
ACC_H = 0.03  # default accuracy of protons of assigncs init


def swapped_prot(path, out, names, count=10):
    """Writes the shift list with HB2 and HB3 exchanged in the first `count`
    residues that have both (and a following residue other than PRO);
    returns the number of exchanged pairs whose shifts differ by more than
    the H tolerance, and the number of shifts in the list."""
    with open(path) as f:
        lines = f.read().splitlines()
    res, nshift = {}, 0
    for i, line in enumerate(lines):
        w = line.split()
        if len(w) < 5 or line.lstrip().startswith("#"):
            continue
        nshift += 1
        seq = int(re.sub(r"\D", "", w[4]))
        res.setdefault(seq, {})[w[3]] = (i, float(w[1]))
    chosen = [r for r in sorted(res) if "HB2" in res[r] and "HB3" in res[r]
              and names.get(r + 1, "PRO") != "PRO"][:count]
    k = 0
    for r in chosen:
        (i2, v2), (i3, v3) = res[r]["HB2"], res[r]["HB3"]
        lines[i2] = lines[i2].replace(" HB2 ", " HB3 ")
        lines[i3] = lines[i3].replace(" HB3 ", " HB2 ")
        if abs(v2 - v3) > ACC_H + 1e-4:
            k += 1
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    return k, nshift


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef")
    if isinstance(args, int):
        return args
    quarn, lib, (nef,) = args
    failures = []
    with tempfile.TemporaryDirectory() as work:
        counts = make_lists(nef, work, types=TYPES)
        # The library names the first dimension of HBHA(CO)NH "HC".
        hb = os.path.join(work, FILE_NAMES["HBHA(CO)NH"] + ".peaks")
        with open(hb) as f:
            text = f.read().replace("#SPECTRUM HBHA(CO)NH H N H", "#SPECTRUM HBHA(CO)NH HC N H")
        with open(hb, "w") as f:
            f.write(text)
        run_quarn(quarn, lib, work, [f"read nef {nef}", "write prot ref.prot"])
        setup = [f"read nef {nef}", "read prot ref.prot reference"]
        setup += peak_list_lines(counts)
        for kind in counts:
            setup.append(f"peaks expinquire name={FILE_NAMES[kind]}")
        run1 = setup + ["assigncs init", "assigncs initdata", "assigncs fixed"]
        out1 = run_quarn(quarn, lib, work, run1)
        out1 = out1.stdout + out1.stderr
        k, nrows = swapped_prot(os.path.join(work, "ref.prot"), os.path.join(work, "work.prot"),
                                read_shifts(nef)[1])
        run2 = setup + ["assigncs init", "read prot work.prot", 'print "NSHIFTS $nshifts"',
                        "assigncs initdata", 'print "NSHIFTS $nshifts"',
                        "assigncs statistics", 'print "NSHIFTS $nshifts"']
        out2 = run_quarn(quarn, lib, work, run2)
        out2 = out2.stdout + out2.stderr

    # Run 1.
    if "assigned frequencies found" in out1:
        failures.append('"assigned frequencies found" after init')
    m = re.search(r"Number of exp Peaks:\s+(\d+)", out1)
    per_list = {n: int(c) for c, n in
                re.findall(r"^\s*(\d+) expected Peaks for list (\S+)\s*$", out1, re.M)}
    inquired = {n: int(c) for c, n in
                re.findall(r'^\s*(\d+) expected peaks? for "([^"]+)"\.', out1, re.M)}
    if not m:
        failures.append('no line "Number of exp Peaks"')
    elif sum(per_list.values()) != int(m.group(1)):
        failures.append(f"lists add up to {sum(per_list.values())}, not {m.group(1)}")
    for kind in counts:
        name = FILE_NAMES[kind]
        if name not in per_list:
            failures.append(f"no expected-peak line of {name}")
        elif per_list[name] != inquired.get(name):
            failures.append(f"{name}: {per_list[name]} expected peaks, "
                            f"expinquire {inquired.get(name)}")
    if "No chemical shift file." not in out1:
        failures.append('fixed without working shifts: no "No chemical shift file."')

    # Run 2.
    m = re.search(r"Switch\s+(\d+)\s+frequencies", out2)
    if not m:
        failures.append('no line "Switch ... frequencies"')
    elif int(m.group(1)) != k:
        failures.append(f"Switch {m.group(1)} frequencies, expected {k}")
    nshifts = re.findall(r"NSHIFTS (\d+)", out2)
    if len(nshifts) != 3 or set(nshifts) != {str(nrows)}:
        failures.append(f"nshifts through initdata and statistics: {nshifts}")
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(out1[-2000:])
        print(out2[-2000:])
    else:
        print(f"OK: {m.group(1) if m else 0} switched of {k}; nshifts {nshifts[0]} "
              f"(shift rows {nrows}); {sum(per_list.values())} expected peaks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
