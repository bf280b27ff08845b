#!/usr/bin/env python3
"""Real-data check of the automated chemical-shift assignment (macro
shiftassign) on synthetic triple-resonance lists of a real protein.

usage: shiftassign_real.py QUARN LIBDIR DATADIR --entry E [--condition C]
                           [--seeds S,S] [--options TEXT] [--launcher CMD]
                           [--keep DIR]
       shiftassign_real.py QUARN LIBDIR DATADIR --entry E --determinism
                           [--launcher CMD]

synth_peaks.py makes the six lists N15HSQC, HNCO, HNCA, HN(CO)CA, HNCACB and
CBCA(CO)NH of the deposited shifts of entry E (data/real/E/E.nef), with the
side-chain amide peaks that real spectra show, tolerances 0.03/0.4/0.4 ppm
(the accuracies below) and, by condition:
  complete   noise sigma = accuracy/4, nothing removed, no artefacts;
  degraded   noise sigma = accuracy/2, 10 % of the peaks removed,
             artefacts adding 10 % to each list.
A list without peaks (no deposited shift of its third nucleus) is left out.
quarn reads the sequence and the deposited shifts as reference shifts
(before assigncs init), the lists and their expected peaks, and runs
"shiftassign eval" for each seed (further macro options from --options).
The written asn.prot (the shifts of the kept search that the other
searches support) is compared with the deposited shifts over the backbone
atoms N, H, CA, CB and C that have a deposited shift and occur in the
lists: correct within the accuracy of the nucleus (H 0.03, N and C 0.4
ppm), wrong when assigned outside it, else unassigned. Floors: complete at
least 90 % correct and at most 5 % wrong, degraded 80 % and 10 %. Also:
no "assigned frequencies found" line (the reference shifts are not taken
as assigned), and the MATCH count of "assigncs eval" over the backbone
atoms equals the number of those with a deposited shift that the kept
search (its whole result, asn-K.prot) puts within the accuracies of the
run (those of the macro) of it.

With --keep the files of each run stay in DIR/ENTRY-CONDITION-SEED.
With --determinism two searches of a short schedule from seed 2 run twice
(under the launcher, e.g. "mpirun -np 3", when given, and once more
without it; without a launcher the second run shares the searches among
two subprocesses, nproc = 2), and one search from the seed of the search
kept: asn.prot of the two-search runs, asn.txt of all runs and the kept
search's shifts (asn-K.prot, asn-1.prot of the single search) must be
byte-identical (the result does not depend on the number of processes,
and the kept search gives the same assignment alone).
Exits 1 when the data set is missing.
"""
import argparse
import filecmp
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import prot_shifts, real_files, report  # noqa: E402
from synth_peaks import make_lists, peak_list_lines, read_shifts  # noqa: E402

ACC = {"H": 0.03, "N": 0.4, "C": 0.4}           # the accuracies of the lists
RUN_ACC = {"H": 0.045, "N": 0.6, "C": 0.6}      # the defaults of shiftassign
BACKBONE = ("N", "H", "CA", "CB", "C")
CONDITIONS = {"complete": dict(noise=0.25, remove=0.0, artefacts=0),
              "degraded": dict(noise=0.5, remove=0.1, artefacts=0.1)}
FLOORS = {"complete": (90.0, 5.0), "degraded": (80.0, 10.0)}
SHORT = "population=10 generations=6 localit=1000"


def listed_atoms(work):
    """(residue number, atom) of every atom behind a peak of the lists."""
    atoms = set()
    for name in os.listdir(work):
        if name.endswith(".truth"):
            with open(os.path.join(work, name)) as f:
                for line in f:
                    for a in line.split()[1:]:
                        if a != "-":
                            r, at = a.split(":")
                            atoms.add((int(r), at))
    return atoms


def classify(deposited, assigned, listed):
    """(correct, wrong, unassigned) over the backbone atoms with a deposited
    shift that occur in the lists."""
    correct = wrong = unassigned = 0
    for key in sorted(listed):
        if key[1] not in BACKBONE or key not in deposited:
            continue
        if key not in assigned:
            unassigned += 1
        elif abs(assigned[key] - deposited[key]) <= ACC[key[1][0]] + 1e-9:
            correct += 1
        else:
            wrong += 1
    return correct, wrong, unassigned


def near(deposited, assigned):
    """Backbone atoms with a deposited shift whose assigned shift lies within
    the accuracies of the run (those of shiftassign) of it."""
    return sum(1 for key, v in assigned.items() if key[1] in BACKBONE and key in deposited
               and abs(v - deposited[key]) <= RUN_ACC[key[1][0]] + 1e-9)


def input_lines(nef, counts, macro, nproc=0):
    # A list without peaks (no deposited shift for its third nucleus, e.g.
    # the HNCO of an entry without C' shifts) is not a spectrum one has:
    # it is left out, as its expected peaks would have nothing to match.
    counts = {kind: n for kind, n in counts.items() if n > 0}
    return [f'read nef {nef} take="nef_molecular_system nef_chemical_shift_list" info=none',
            "write prot deposited info=none", "read prot deposited reference info=none"] + \
        peak_list_lines(counts) + ([f"nproc = {nproc}"] if nproc else []) + \
        [macro, 'assigncs eval atoms="N H CA CB C"']


def run(quarn, lib, work, lines, launcher=()):
    with open(os.path.join(work, "check.qrn"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return subprocess.run(list(launcher) + [quarn], input="check\nquit\n", capture_output=True,
                          text=True, cwd=work, env=dict(os.environ, QUARNLIB=lib))


def proof(quarn, lib, nef, a, failures, outputs):
    deposited, _ = read_shifts(nef)
    lo_correct, hi_wrong = FLOORS[a.condition]
    for seed in [int(s) for s in a.seeds.split(",")]:
        with tempfile.TemporaryDirectory() as scratch:
            work = scratch
            if a.keep:
                work = os.path.join(a.keep, f"{a.entry}-{a.condition}-{seed}")
                os.makedirs(work, exist_ok=True)
            counts = make_lists(nef, work, seed=1, tolerance=(ACC["H"], ACC["N"], ACC["C"]),
                                side_chains=True, **CONDITIONS[a.condition])
            p = run(quarn, lib, work, input_lines(nef, counts, f"shiftassign seed={seed} eval {a.options}"),
                    shlex.split(a.launcher))
            out = p.stdout + p.stderr
            outputs.append(out)
            if a.keep:
                with open(os.path.join(work, "transcript"), "w") as f:
                    f.write(out)
            tag = f"{a.entry} {a.condition} seed {seed}"
            if p.returncode != 0 or not os.path.exists(os.path.join(work, "asn.prot")):
                failures.append(f"{tag}: quarn ended with status {p.returncode}, no asn.prot")
                continue
            if "assigned frequencies found" in out:
                failures.append(f"{tag}: the reference shifts were taken as assigned")
            c, w, u = classify(deposited, prot_shifts(os.path.join(work, "asn.prot")), listed_atoms(work))
            n = c + w + u
            pc, pw = 100.0 * c / n, 100.0 * w / n
            print(f"{tag}: {n} atoms, correct {c} ({pc:.1f} %), wrong {w} ({pw:.1f} %), unassigned {u}")
            if pc < lo_correct or pw > hi_wrong:
                failures.append(f"{tag}: {pc:.1f} % correct, {pw:.1f} % wrong "
                                f"(floors {lo_correct} % and {hi_wrong} %)")
            # eval judges the kept search's whole assignment, written as asn-K.prot.
            kept = re.search(r"Assignment of search (\d+):", out)
            m = re.findall(r"ALL: REFERENCES\(2\):\d+.*?MATCH:(\d+)", out)
            if not m or not kept:
                failures.append(f"{tag}: no eval line or no kept search")
                continue
            whole = near(deposited, prot_shifts(os.path.join(work, f"asn-{kept.group(1)}.prot")))
            if int(m[-1]) != whole:
                failures.append(f"{tag}: eval MATCH {m[-1]} over the backbone atoms, "
                                f"{whole} within the accuracies of the run in asn-{kept.group(1)}.prot")


def determinism(quarn, lib, nef, a, failures, outputs):
    """Two runs of two searches from seed 2 (under the launcher when given,
    then once more without it), and one search from the seed of the kept
    one: asn.prot of the two-search runs, asn.txt of all and the kept
    search's shifts byte-identical."""
    launcher = shlex.split(a.launcher)
    results = []
    kept = 0  # the search kept by the first run
    with tempfile.TemporaryDirectory() as base:
        runs = [(launcher, "runs=2 seed=2", 0)]
        runs += [(launcher, "runs=2 seed=2", 0), ([], "runs=2 seed=2", 0)] if launcher else [([], "runs=2 seed=2", 2)]
        k = 0
        while k < len(runs):
            launch, seeds, nproc = runs[k]
            work = os.path.join(base, str(k))
            os.makedirs(work)
            counts = make_lists(nef, work, seed=1, tolerance=(ACC["H"], ACC["N"], ACC["C"]),
                                side_chains=True, **CONDITIONS["complete"])
            p = run(quarn, lib, work, input_lines(nef, counts, f"shiftassign {seeds} {SHORT}", nproc), launch)
            out = p.stdout + p.stderr
            outputs.append(out)
            if p.returncode != 0:
                failures.append(f"run {k + 1} ended with status {p.returncode}")
            results.append(work)
            if k == 0:
                m = re.search(r"Assignment of search (\d+):", out)
                if not m:
                    failures.append("no line naming the kept search")
                    return
                kept = int(m.group(1))
                runs.append((launch, f"runs=1 seed={1 + kept}", 0))
                print(f"search {kept} of 2 kept")
            k += 1
        pairs = [("asn.prot", "asn.prot", results[1:-1]), ("asn.txt", "asn.txt", results[1:]),
                 (f"asn-{kept}.prot", "asn-1.prot", results[-1:])]
        for first, other, works in pairs:
            for w in works:
                f0, f1 = os.path.join(results[0], first), os.path.join(w, other)
                if not (os.path.exists(f0) and os.path.exists(f1)):
                    failures.append(f"{first} or {other} missing")
                elif not filecmp.cmp(f0, f1, shallow=False):
                    failures.append(f"{other} of run {results.index(w) + 1} differs from {first} of run 1")


def main(argv):
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--entry", required=True)
    ap.add_argument("--condition", default="complete", choices=sorted(CONDITIONS))
    ap.add_argument("--seeds", default="1")
    ap.add_argument("--options", default="")
    ap.add_argument("--launcher", default="")
    ap.add_argument("--determinism", action="store_true")
    ap.add_argument("--keep", metavar="DIR", help="keep the files of each run in DIR")
    a = ap.parse_args(argv)
    files = real_files(a.data, a.entry, f"{a.entry}.nef")
    if files is None:
        return 1
    failures, outputs = [], []
    if a.determinism:
        determinism(a.quarn, a.lib, files[0], a, failures, outputs)
        return report(failures, "identical results of the same seed", outputs)
    proof(a.quarn, a.lib, files[0], a, failures, outputs)
    return report(failures, f"{a.entry} {a.condition}: floors met", outputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
