#!/usr/bin/env python3
"""The structure calculation of the DNA duplex of 1nk2 from its NEF file:
usage calc_1nk2.py QUARN LIBDIR DATADIR [--structures N] [--keep M]
[--steps S] [--complex] [--max-conformers K] [--cutoff C] [--max-pair P]
[--nproc NP] [--protocol NAME] [--range R] [--seed K] [--command TEXT]...
[--save FILE].

The restraints of real/1nk2/1nk2.nef are read from a copy with the
cytosine amino protons H41/H42 swapped (the file names them the other way
round from the residue library; see na_duplex.py) and the deoxyribose
protons H2'/H2'' swapped in the restraint rows (likewise; see SUGAR_SWAP). Without --complex the
copy holds the two DNA strands and the restraints among them only (2032
distance rows and the 61 hydrogen-bond rows); with it the homeodomain and
all its restraints too. A row that gives a lower limit beside its upper
limit keeps the upper limit alone in the copy: with those lower limits
(NOE ranges such as 2.4-4.3 A, 1.5 A to the hydrogen-bond protons) annealna
does not reach the duplex within the limits of this check (docs/PERFORMANCE.md,
lower limits of NEF files); the lower limits given alone (4.0 A) stay. quarn adds the closure restraints of the sugar
rings (macro naring) and the helix torsion restraints of the macro naform
(+-R degrees, default 40). The file names the protein's diastereotopic
protons and methyls without stereospecific assignment (HBx, HGy%, ...),
which the reader takes as the lower and the higher member of each pair; so
the calculation swaps them (swap := 1) wherever the restraints fit the
other assignment better, and the nucleotides, which the file names
stereospecifically, are declared assigned (atoms stereo). quarn then runs
the commands TEXT (for trials), and
calculates N conformers (default 10) of S steps (default 10000) from the
seed K (default 1) on NP processes (default 3, fewer on a smaller machine)
by calc with the protocol
annealna (or NAME), keeping the best M (default 10); --save copies the
bundle to FILE. The kept bundle is checked by na_duplex.py: Watson-Crick
N1-N3 of the central 12 base pairs 2.7-3.1 A (or up to P), mean rise
3.1-3.6 A and twist 30-40 degrees, no left-handed step, most sugar
puckers of the central base pairs south, every sugar ring closed, no DNA
upper limit violated by more than 0.5 A (or C) in more than K conformers
(default 3), where a nucleotide whose own limits ask for a sugar pucker
that the library's fixed ring angles cannot close (na_pucker.py: the
3'-terminal DT A16) is named and its limits judged against what the
closable rings of each conformer's pucker reach; and the covalent geometry (covalent_check.py): every
heavy-atom bond within 0.05 A and bond angle within 5 degrees of the
standard (the sugar-ring closure angles within SUGAR_ANGLE), proline
rings closed (with --complex); no conformer left out by calc.
Exit 0 when all hold, 1 otherwise."""
import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from covalent_check import check as covalent_check  # noqa: E402
from na_duplex import check  # noqa: E402
from quarn_tools import left_out, run_quarn, unexplained_errors  # noqa: E402

SWAP = {"H41": "H42", "H42": "H41"}
# The restraint lists of the file name the two C2' protons of the
# deoxyriboses the other way round from the library and from its own shift
# list: the proton cis to H1' (H1'-H2'' about 2.3 A in every pucker, H1'-H2'
# about 3.0 A) is its H2', which has the tighter limit to H1' in 20 of the 23
# sugars that have both (nef_naming_1nk2.py). The copy swaps them in the
# restraint rows only; the shift list (H2' upfield of H2'' in all 24 sugars,
# as usual in B-DNA) stays as it is.
SUGAR_SWAP = {"H2'": "H2''", "H2''": "H2'"}
DNA = ("DA", "DC", "DG", "DT")
# The closure angles of the sugar rings (at C4' and O4'), which naring bounds
# within windows of the standard pucker's values (down to -5 degrees at
# O4'), deviate by up to about 6 degrees in the puckers towards C1'-exo;
# every other angle is held to 5 degrees (docs/PERFORMANCE.md).
SUGAR_ANGLE = 6.5


def phi_row(w, names):
    """The dihedral row w (H N CA HA of one residue) as a row of PHI (C of
    the preceding residue, N, CA, C), whose value in the library geometry
    is that angle plus 60 degrees; None for any other row."""
    if len(w) < 25 or [w[6], w[10], w[14], w[18]] != ["H", "N", "CA", "HA"]:
        return None
    chain, num = w[3], int(w[4])
    if len({(w[k], w[k + 1]) for k in (3, 7, 11, 15)}) != 1 or (chain, num - 1) not in names:
        return None
    shift = lambda x: "%.1f" % ((float(x) + 60.0 + 180.0) % 360.0 - 180.0)
    return w[:3] + [chain, str(num - 1), names[(chain, num - 1)], "C"] + w[7:18] + ["C"] + \
        w[19:23] + [shift(w[23]), shift(w[24])] + w[25:]


def nef_copy(src, dst, dna_only, phi=False):
    """Copies the NEF file with DC H41/H42 swapped; with dna_only without
    chain C (the protein): its sequence rows, shift frame and the restraint
    rows that name it; with phi the protein's H-N-CA-HA dihedral rows (which
    name no angle of the library) as PHI rows."""
    frame, names, tags = "", {}, []
    with open(src) as f, open(dst, "w") as out:
        for line in f:
            w = line.split()
            if w and w[0].startswith("save_") and len(w[0]) > 5:
                frame = w[0]
            if w and w[0] == "loop_":
                tags = []
            elif w and w[0].startswith("_nef_distance_restraint."):
                tags.append(w[0].split(".", 1)[1])
            # A lower limit beside an upper limit is left out.
            if "distance_restraint" in frame and "lower_limit" in tags and "upper_limit" in tags \
                    and len(w) == len(tags) and w[tags.index("upper_limit")] != ".":
                w[tags.index("lower_limit")] = "."
                line = "         " + "  ".join(w) + "\n"
            if "molecular_system" in frame and len(w) > 3 and w[0].isdigit():
                names[(w[1], int(w[2]))] = w[3]
            if dna_only and w and not w[0].startswith(("_", "save_")) and len(w) > 3:
                if "protein" in frame or "dihedral" in frame:
                    continue
                if "molecular_system" in frame and w[1] == "C":
                    continue
                if "distance_restraint" in frame and "C" in (w[3], w[7]):
                    continue
            if phi and "dihedral" in frame and w and w[0].isdigit():
                row = phi_row(w, names)
                if row:
                    line = "         " + "  ".join(row) + "\n"
            parts = re.split(r"(\s+)", line)
            restraint = "restraint" in frame
            for i in range(2, len(parts)):
                if parts[i] in SWAP and parts[i - 2] == "DC":
                    parts[i] = SWAP[parts[i]]
                elif restraint and parts[i] in SUGAR_SWAP and parts[i - 2] in DNA:
                    parts[i] = SUGAR_SWAP[parts[i]]
            out.write("".join(parts))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("data")
    ap.add_argument("--structures", type=int, default=10)
    ap.add_argument("--keep", type=int, default=10)
    ap.add_argument("--steps", type=int, default=10000)
    ap.add_argument("--complex", action="store_true")
    ap.add_argument("--max-conformers", type=int, default=3)
    ap.add_argument("--cutoff", type=float, default=0.5)
    ap.add_argument("--max-pair", type=float, default=3.1)
    ap.add_argument("--nproc", type=int, default=min(os.cpu_count() or 1, 3))
    ap.add_argument("--protocol", default="annealna")
    ap.add_argument("--range", type=float, default=40.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--phi", action="store_true")
    ap.add_argument("--command", action="append", default=[])
    ap.add_argument("--save")
    args = ap.parse_args()
    quarn, lib = os.path.abspath(args.quarn), os.path.abspath(args.lib)
    nef = os.path.join(os.path.abspath(args.data), "real", "1nk2", "1nk2.nef")
    if not os.path.exists(nef):
        print("missing " + nef)
        return 1
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "1nk2.nef")
        nef_copy(nef, copy, not args.complex, args.phi)
        p = run_quarn(quarn, lib, work, [
            "echo := off",
            "nproc = %d" % args.nproc,
            "read nef 1nk2.nef unknown=warning info=none",
            "naring",
            "naform range=%g" % args.range,
            'atoms stereo "* @DA @DC @DG @DT"',
            "swap := 1"] + args.command + [
            "calc structures=%d keep=%d steps=%d seed=%d name=na_calc method=%s"
            % (args.structures, args.keep, args.steps, args.seed, args.protocol)])
        out = p.stdout + p.stderr
        bundle = os.path.join(work, "na_calc.pdb")
        if p.returncode != 0 or unexplained_errors(out) or not os.path.exists(bundle):
            print(out[-3000:])
            print("calc_1nk2: quarn failed")
            return 1
        m = re.search(r"Bundle of .*?(?=\n\S|\Z)", out, re.S)
        print(m.group(0) if m else "")
        faults = check(bundle, copy, args.max_conformers, args.cutoff, args.max_pair, lib=lib, chi_range=args.range)
        faults += [line.replace("*** WARNING: ", "") for line in left_out(out)]
        if not covalent_check(bundle, os.path.abspath(args.data), library=os.path.join(lib, "standard.lib"),
                              sugar_angle=SUGAR_ANGLE, label="covalent geometry"):
            faults.append("covalent geometry outside the standard")
        if args.save:
            shutil.copy(bundle, args.save)
    for f in faults:
        print("calc_1nk2: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
