"""Large inputs of the fuzz check (family "large"): probes of the commands
that take a list (peaks, shifts, restraints, structures, sequences) at
sizes n, 2n and 4n, judged on how the CPU time of the operation grows.

A probe writes its files for a size n (random content from the case's
generator, so that each seed gives other data), runs its set-up commands,
and times its operation with the program's own clock (cputime), so that
start-up, set-up and writing the files do not count. The finding
("growth") is a doubling of the size that costs more than GROWTH_FACTOR
times the time of the smaller size, where the larger run takes at least
GROWTH_FLOOR seconds (below that the measurement says nothing) and the
smaller one is counted as at least SMALLEST_TIME. Linear and n log n work
give about 2 per doubling, quadratic work 4. A growth is measured twice
more on the same data, and the least time of each size counts (a loaded
machine only adds time); one that stays counts only if the sizes doubled
(2n, 4n, 8n) show it as well, as work of a higher order does at every
size and a spell of load on one size does not.

A probe whose work is more than linear by its definition says so with an
order of its own and is allowed GROWTH_FACTOR * 2^(order - 1) per
doubling: the link of two peak lists solves an assignment on the full
matrix of their distances (n^2), whose augmenting paths for the peaks
without a partner add up to n^3 at worst (3).

Case k runs probe k modulo the probes at the sizes base * (1 + k //
probes), so a long run measures ever larger sizes; CI runs one round.
"""

import os
import random

GROWTH_FACTOR = 3.0
GROWTH_FLOOR = 0.25
SMALLEST_TIME = 0.02

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUNDLE = os.path.join(ROOT, "data", "real", "2kpu", "2kpu.pdb")

# ---- Data ---------------------------------------------------------------

PROTONS = ["H", "HA", "QB"]


def residues(n):
    return "\n".join(["ALA"] * n) + "\n"


def upl_lines(n, nres, rng):
    """n distinct upper limits between protons of a poly-alanine of nres
    residues, in random order with random bounds."""
    atoms = ["H", "HA", "HB1", "HB2", "HB3"]
    out = []
    for i in range(1, nres + 1):
        for j in range(i + 1, nres + 1):
            for a in atoms:
                for b in atoms:
                    out.append(f"{i:4d} ALA  {a:<4} {j:4d} ALA  {b:<4} {rng.uniform(2.5, 6.0):6.2f}")
                    if len(out) == n:
                        rng.shuffle(out)
                        return "\n".join(out) + "\n"
    rng.shuffle(out)
    return "\n".join(out) + "\n"


def aco_lines(nres, rng):
    out = []
    for r in range(2, nres):
        for angle in ("PHI", "PSI"):
            lo = rng.uniform(-180.0, 100.0)
            out.append(f"{r:4d} ALA  {angle:<5} {lo:8.1f} {lo + rng.uniform(20.0, 80.0):8.1f}")
    return "\n".join(out) + "\n"


def linked_lines(n, rng):
    """Two lists of n peaks as the link meets them: the second list is the
    first with a little noise, a tenth of its peaks replaced by others."""
    first = peak_lines(n, rng).splitlines()
    second = first[:2]
    for line in first[2:]:
        w = line.split()
        if rng.random() < 0.1:
            x, y = rng.uniform(0.5, 9.5), rng.uniform(0.5, 9.5)
        else:
            x, y = float(w[1]) + rng.gauss(0.0, 0.005), float(w[2]) + rng.gauss(0.0, 0.005)
        second.append(f"{int(w[0]):7d} {x:8.3f} {y:8.3f} " + " ".join(w[3:]))
    return "\n".join(first) + "\n", "\n".join(second) + "\n"


def peak_lines(n, rng, assigned=False, duplicates=0.0, nres=200, dims=2, spread=1.0, crowd=0):
    """A peak list of n peaks at random positions of a 9 ppm square (3D:
    and 20 ppm of nitrogen), its sides spread times as long; assigned ones
    name protons of a poly-alanine; a share of duplicates repeats an
    earlier position; the first crowd peaks share one position."""
    kind = "NOESY H1 H2" if dims == 2 else "N15NOESY H1 H2 N2"
    out = [f"# Number of dimensions {dims}", f"#SPECTRUM {kind}"]
    positions = []
    for k in range(1, n + 1):
        if 1 < k <= crowd:
            pos = positions[0]
        elif positions and rng.random() < duplicates:
            pos = rng.choice(positions)
        else:
            pos = [rng.uniform(0.5, 0.5 + 9.0 * spread), rng.uniform(0.5, 0.5 + 9.0 * spread)] + (
                [rng.uniform(105.0, 125.0)] if dims == 3 else [])
        positions.append(pos)
        if assigned:
            r1, r2 = rng.randrange(1, nres + 1), rng.randrange(1, nres + 1)
            atoms = f"{rng.choice(PROTONS)}.{r1}  {rng.choice(PROTONS)}.{r2}" + (f"  N.{r2}" if dims == 3 else "")
        else:
            atoms = " ".join(["0"] * dims)
        out.append(f"{k:7d} " + " ".join(f"{p:8.3f}" for p in pos) +
                   f" 1 U   {rng.uniform(1e3, 1e6):9.3E}  0.000E+00 e 0  {atoms}")
    return "\n".join(out) + "\n"


def prot_lines(nres, rng):
    """XEASY shifts of a poly-alanine: N H CA HA CB QB of every residue."""
    names = [("N", 120.0, 5), ("H", 8.2, 0.5), ("CA", 52.0, 3), ("HA", 4.3, 0.4), ("CB", 19.0, 2), ("QB", 1.4, 0.3)]
    out, k = [], 0
    for r in range(1, nres + 1):
        for nm, c, s in names:
            k += 1
            out.append(f"{k:6d} {c + rng.uniform(-s, s):8.3f} {0.02:6.3f} {nm:<5} {r:5d}")
    return "\n".join(out) + "\n"


def bundle(models):
    """A PDB file of the given number of models: the 20 of 2kpu repeated."""
    with open(BUNDLE) as f:
        text = f.read()
    blocks, current = [], []
    for line in text.splitlines(keepends=True):
        if line.startswith("MODEL"):
            current = [line]
        elif line.startswith("ENDMDL"):
            current.append(line)
            blocks.append("".join(current[1:-1]))
            current = []
        elif current:
            current.append(line)
    out = []
    for m in range(models):
        out.append(f"MODEL     {m + 1:4d}\n" + blocks[m % len(blocks)] + "ENDMDL\n")
    return "".join(out) + "END\n"


# ---- Probes -------------------------------------------------------------


class Probe:
    """base: the size n of the first run; files(n, rng) -> {name: text};
    setup: command lines; op(n) -> command lines; order 2 for work that is
    quadratic by definition."""

    def __init__(self, base, files, setup, op, order=1):
        self.base, self.files, self.setup, self.op, self.order = base, files, setup, op, order


SEQ = ["read seq a.seq"]


def with_seq(nres, **more):
    return lambda n, rng: dict({"a.seq": residues(nres)}, **{k: v(n, rng) for k, v in more.items()})


def side(n):
    """Residues k of a poly-alanine whose proton pairs are about n (12.5 k^2)."""
    return min(200, max(2, int((n / 12.5) ** 0.5)))


UPL = with_seq(200, **{"r.upl": lambda n, rng: upl_lines(n, 200, rng)})
PEAKS = with_seq(200, **{"p.peaks": lambda n, rng: peak_lines(n, rng)})
ASSIGNED = with_seq(200, **{"p.peaks": lambda n, rng: peak_lines(n, rng, assigned=True, duplicates=0.1)})
# Lists for the purge at the density of 20,000 peaks in 9 x 9 ppm, the
# first 30 peaks at one place: some peaks are purged at every size, so that
# the survivors are copied at every size (the work of the copy would else
# come in only once the list is crowded enough).
PURGE2D = with_seq(200, **{"p.peaks": lambda n, rng: peak_lines(n, rng, spread=(n / 20000) ** 0.5, crowd=30)})
PURGE3D = with_seq(200, **{"p.peaks": lambda n, rng: peak_lines(n, rng, dims=3, spread=(n / 20000) ** 0.5,
                                                                crowd=30)})
# Two independent lists at the density of 3,000 peaks in 9 x 9 ppm: the
# pairs closer than distcut, which the comparison must look at, grow
# linearly (in a fixed square they grow with n^2).
TWO_LISTS = with_seq(200, **{"a.peaks": lambda n, rng: peak_lines(n, rng, spread=(n / 3000) ** 0.5),
                             "b.peaks": lambda n, rng: peak_lines(n, rng, spread=(n / 3000) ** 0.5)})


def linked(n, rng):
    a, b = linked_lines(n, rng)
    return {"a.seq": residues(200), "a.peaks": a, "b.peaks": b}


READ_TWO = SEQ + ["read peaks a.peaks", "read peaks b.peaks append"]
SHIFTS = lambda n, rng: {"a.seq": residues(n // 6), "a.prot": prot_lines(n // 6, rng)}
ANGLES = lambda n, rng: {"a.seq": residues(n // 2 + 2), "a.aco": aco_lines(n // 2 + 2, rng)}
BUNDLE_FILES = lambda n, rng: {"b.pdb": bundle(n)}
READ_BUNDLE = ["read pdb b.pdb unknown=skip"]
# A random start of a poly-alanine of n residues as a one-model bundle.
RANDOM_BUNDLE = SEQ + ["randomize seed=3", "write pdb r.pdb", "read pdb r.pdb"]

PROBES = {
    # sequences and the molecule
    "read-seq": Probe(3000, lambda n, rng: {"a.seq": residues(n)}, [], lambda n: SEQ),
    "write-seq": Probe(3000, lambda n, rng: {"a.seq": residues(n)}, SEQ, lambda n: ["write seq w.seq"]),
    # restraints
    "read-upl": Probe(12000, UPL, SEQ, lambda n: ["read upl r.upl"]),
    "write-upl": Probe(12000, UPL, SEQ + ["read upl r.upl"], lambda n: ["write upl w.upl"]),
    "distances-unique": Probe(12000, UPL, SEQ + ["read upl r.upl"], lambda n: ["distances unique"]),
    "distances-sort": Probe(12000, UPL, SEQ + ["read upl r.upl"], lambda n: ["distances sort"]),
    "distances-delete": Probe(12000, UPL, SEQ + ["read upl r.upl"],
                              lambda n: ['distances delete "*,* limit=..4.0"']),
    "distances-compare": Probe(8000, UPL, SEQ + ["read upl r.upl"], lambda n: ["distances compare > c.txt"]),
    "distances-make": Probe(60000, with_seq(200), SEQ,
                            lambda n: [f'distances make first="H* 1..{side(n)}" second="H* 1..{side(n)}" upl=5.0']),
    "read-aco": Probe(4000, ANGLES, SEQ, lambda n: ["read aco a.aco"]),
    "write-aco": Probe(4000, ANGLES, SEQ + ["read aco a.aco"], lambda n: ["write aco w.aco"]),
    # peaks
    "read-peaks": Probe(12000, PEAKS, SEQ, lambda n: ["read peaks p.peaks"]),
    "write-peaks": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["write peaks w.peaks"]),
    "read-xpk": Probe(8000, PEAKS, SEQ + ["read peaks p.peaks", "write xpk p.xpk"], lambda n: ["read xpk p.xpk"]),
    "peaks-select": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"],
                          lambda n: ['peaks select "H*,H* volume=1e5.."']),
    "peaks-delete": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ['peaks delete "** volume=..3e5"']),
    "peaks-sort": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["peaks sort"]),
    "peaks-unique": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["peaks unique"]),
    "peaks-renumber": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["peaks renumber"]),
    "peaks-simplecal": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["peaks simplecal"]),
    "peaks-calibrate": Probe(8000, ASSIGNED, SEQ + ["read peaks p.peaks", "peaks simplecal"],
                             lambda n: ["peaks calibrate"]),
    "peaks-multiple": Probe(20000, ASSIGNED, SEQ + ["read peaks p.peaks"], lambda n: ["peaks multiple"]),
    "peaks-purge": Probe(20000, PURGE3D, SEQ + ["read peaks p.peaks"], lambda n: ["peaks purge"]),
    "peaks-purge-window": Probe(20000, PURGE2D, SEQ + ["read peaks p.peaks"],
                                lambda n: ["peaks purge window=0.05 maxpeaks=3"]),
    "peaks-compare": Probe(3000, TWO_LISTS, READ_TWO, lambda n: ["peaks compare"]),
    "peaks-link": Probe(250, linked, READ_TWO, lambda n: ["peaks link"], order=3),
    # shifts
    "read-prot": Probe(12000, SHIFTS, SEQ, lambda n: ["read prot a.prot"]),
    "write-prot": Probe(12000, SHIFTS, SEQ + ["read prot a.prot"], lambda n: ["write prot w.prot"]),
    "shifts-missing": Probe(12000, SHIFTS, SEQ + ["read prot a.prot"], lambda n: ["shifts > s.txt"]),
    "read-nef": Probe(12000, SHIFTS, SEQ + ["read prot a.prot", "write nef a.nef"], lambda n: ["read nef a.nef"]),
    "read-nef-angles": Probe(4000, ANGLES, SEQ + ["read aco a.aco", "write nef a.nef"], lambda n: ["read nef a.nef"]),
    # a list whose column order is found against the expected peaks
    "read-sparky": Probe(12000, ASSIGNED, SEQ + ["read peaks p.peaks", "write sparky p.sparky"],
                         lambda n: ["read peaks p.sparky append"]),
    # structures
    "read-pdb": Probe(10, BUNDLE_FILES, [], lambda n: READ_BUNDLE),
    "write-pdb": Probe(10, BUNDLE_FILES, READ_BUNDLE, lambda n: ["write pdb w.pdb"]),
    "structures-list": Probe(10, BUNDLE_FILES, READ_BUNDLE, lambda n: ["structures list > l.txt"]),
    "structures-list-residues": Probe(1000, lambda n, rng: {"a.seq": residues(n)}, RANDOM_BUNDLE,
                                      lambda n: ["structures list > l.txt"]),
    "structures-secondary": Probe(1000, lambda n, rng: {"a.seq": residues(n)}, RANDOM_BUNDLE,
                                  lambda n: ["structures secondary > s.txt"]),
    # the long-range van der Waals list of a random start of an RNA
    "minimize-rna": Probe(600, lambda n, rng: {"a.seq": "A\n" * n}, SEQ + ["randomize seed=3"],
                          lambda n: ["minimize steps=3"]),
    # the macro language
    "macro-loop": Probe(2500, lambda n, rng: {"loop.qrn": f"s = 0\ndo i 1 {n}\n  s = mod($s+$i,1000)\nend do\n"}, [],
                        lambda n: ["loop"]),
}


def sizes(probe, scale):
    n = PROBES[probe].base * scale
    return [n, 2 * n, 4 * n]


def build(probe, n, rng, work):
    """Writes the probe's files for size n into work; returns its command
    lines (set-up, then the timed operation and the line that prints its
    CPU time)."""
    p = PROBES[probe]
    for name, text in p.files(n, rng).items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    return list(p.setup) + ["fuzz_t0 = cputime"] + p.op(n) + ["fuzz_dt = cputime-fuzz_t0",
                                                             'print "fuzz-time: $fuzz_dt"']


def judge(probe, ns, times):
    """(kind, what): "growth" when a doubling costs too much, else None."""
    allowed = GROWTH_FACTOR * 2 ** (PROBES[probe].order - 1)
    shown = "/".join(f"{t:.2f}" for t in times)
    what = f"{probe}: CPU {shown} s for n = " + "/".join(str(n) for n in ns)
    worst = 0.0
    for small, large in zip(times, times[1:]):
        if large < GROWTH_FLOOR:
            continue
        worst = max(worst, large / max(small, SMALLEST_TIME))
    if worst > 0.0:
        what += f", largest doubling factor {worst:.1f} (allowed {allowed:.0f})"
    return ("growth" if worst > allowed else None), what


def generator(seed, number):
    return random.Random(f"{seed}:large:{number}")
