"""calc at its default number of steps on the two ten-residue peptides of
the repository, from several seeds: the demo peptide with its helical
restraints (demo/) and the peptide of the end-to-end cases without
restraints, 8 conformers each, the best 4 kept. No conformer may be left
out, the run must end with exit status 0, and the bundle must hold its 4
models, all with the same atoms (gemmi). Before the hot and the
cold phase of the dynamics were bounded, 3 to 8 of the 8 conformers were
lost here (docs/PERFORMANCE.md). A long run of the demo peptide (2
conformers of 200000 steps) must also print no "Large quaternion
renormalization" warning: before the adapted step was bounded by the
drift of the orientation's quaternion along itself too, the cooled
molecule's long steps drifted it by up to 10 % a step there, in some 13000
warnings (and by half of itself at a million steps).

    peptide_default_steps.py QUARN LIBDIR REPO [--seeds 1,101,201]
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

import gemmi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quarn_tools import left_out, report, run_quarn  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("quarn")
    ap.add_argument("lib")
    ap.add_argument("repo")
    ap.add_argument("--seeds", default="1,101,201")
    ap.add_argument("--nproc", type=int, default=3)
    args = ap.parse_args()
    quarn, lib, repo = (os.path.abspath(p) for p in (args.quarn, args.lib, args.repo))
    failures, outputs = [], []
    with tempfile.TemporaryDirectory() as work:
        for f in ("demo.seq", "demo.upl", "demo.aco"):
            shutil.copy(os.path.join(repo, "demo", f), work)
        shutil.copy(os.path.join(repo, "tests", "e2e", "shared", "noe-peptide.seq"), work)
        demo = ["read seq demo", "read upl demo", "read aco demo"]
        runs = [("%s-%s" % (name, seed), reads, seed, 8, 4, None)
                for seed in args.seeds.split(",")
                for name, reads in (("demo", demo), ("noe-peptide", ["read seq noe-peptide"]))]
        runs.append(("demo-long", demo, "1", 2, 2, 200000))
        for tag, reads, seed, structures, keep, steps in runs:
            lines = ["echo := off", "nproc = %d" % args.nproc] + reads + [
                "calc structures=%d keep=%d seed=%s name=%s%s"
                % (structures, keep, seed, tag, " steps=%d" % steps if steps else ""),
                'print "left out: $calc_failed"']
            p = run_quarn(quarn, lib, work, lines, macro=False)
            out = p.stdout + p.stderr
            outputs.append(out)
            lost = left_out(out)
            m = re.search(r"left out: (\d+)", out)
            print("%s: %s conformers left out, exit status %d" % (tag, m.group(1) if m else "?", p.returncode))
            if p.returncode != 0:
                failures.append("%s: exit status %d" % (tag, p.returncode))
            if lost or not m or m.group(1) != "0":
                failures.append("%s: conformers left out: %s" % (tag, "; ".join(lost) or "?"))
            quaternion = out.count("Large quaternion renormalization")
            if quaternion:
                failures.append("%s: %d quaternion renormalization warnings" % (tag, quaternion))
            pdb = os.path.join(work, tag + ".pdb")
            if not os.path.isfile(pdb):
                failures.append("%s: no bundle written" % tag)
                continue
            st = gemmi.read_structure(pdb)
            atoms = [m.count_atom_sites() for m in st]
            if len(st) != keep or len(set(atoms)) != 1 or atoms[0] < 100:
                failures.append("%s: bundle of %d models with %s atoms" % (tag, len(st), atoms))
    return report(failures, "peptides at the default steps: no conformer left out", outputs)


if __name__ == "__main__":
    sys.exit(main())
