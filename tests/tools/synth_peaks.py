#!/usr/bin/env python3
"""Synthetic triple-resonance peak lists from deposited chemical shifts.

usage: synth_peaks.py NEF OUTDIR [--types T,T,...] [--seed N] [--noise SD]
                      [--remove FRACTION] [--artefacts N] [--tolerance H,N,C]

Reads the _nef_chemical_shift loop of NEF (plain loop reader) and writes one
XEASY list OUTDIR/<name>.peaks per experiment, with a "#SPECTRUM" line of the
library type (dimensions in the library's order) and a "#TOLERANCE" line,
plus OUTDIR/<name>.truth: per peak its number and the atoms behind each
dimension as "residue:atom" ("-" for an artefact peak).

Experiments (residue i is the amide residue; none for proline or a residue
without amide H and N):
  N15HSQC      H N          (H_i, N_i)
  HNCO         H N C        C_{i-1}
  HNCA         H N C        CA_i, CA_{i-1}
  HN(CO)CA     H N C        CA_{i-1}
  HNCACB       H N C        CA_i, CB_i, CA_{i-1}, CB_{i-1}
  CBCA(CO)NH   C N H        CA_{i-1}, CB_{i-1}
  HBHA(CO)NH   HC N H       HA*/HB* of i-1 (only when asked for)
With --side-chains the lists also hold the peaks of the side-chain NH2
groups of Asn and Gln (HSQC; HNCO with CG/CD; HNCA and HN(CO)CA with CB/CG;
HNCACB and CBCA(CO)NH with CB and CA / CG and CB) and the indole NH of Trp
(HSQC), as real spectra show them.
Options: Gaussian noise of SD times the dimension's tolerance, removal of a
fraction of the peaks, N artefact peaks per list (N below 1: that fraction
of the list's peaks) spread uniformly over each dimension's range; all
drawn from numpy's generator with the given seed.
The default is no noise, no removal and no artefacts.

With --noesy LIBRARY the NOESY lists of the NEF file are also written, by
nef_noesy_to_xeasy.py with that residue library, without their assignments
as OUTDIR/<name>.peaks; the depositors' assigned lists are kept aside as
OUTDIR/assigned/<name>.peaks.
"""
import argparse
import os
import subprocess
import sys

import numpy as np

DEFAULT_TYPES = ["N15HSQC", "HNCO", "HNCA", "HN(CO)CA", "HNCACB", "CBCA(CO)NH"]
FILE_NAMES = {"N15HSQC": "n15hsqc", "HNCO": "hnco", "HNCA": "hnca", "HN(CO)CA": "hncoca",
              "HNCACB": "hncacb", "CBCA(CO)NH": "cbcaconh", "HBHA(CO)NH": "hbhaconh"}


def read_shifts(path):
    """{(residue number, atom name): shift} and {residue number: name} of the
    first _nef_chemical_shift loop."""
    shifts, names = {}, {}
    tags, inside, done = [], False, False
    with open(path) as f:
        for line in f:
            s = line.strip()
            if done:
                break
            if s == "loop_":
                tags, inside = [], True
                continue
            if inside and s.startswith("_"):
                tags.append(s)
                continue
            if inside and tags and tags[0].startswith("_nef_chemical_shift."):
                if s == "stop_":
                    done = True
                    continue
                if not s or s.startswith("#"):
                    continue
                d = dict(zip((t.split(".")[1] for t in tags), s.split()))
                try:
                    r = int(d["sequence_code"])
                    v = float(d["value"])
                except (KeyError, ValueError):
                    continue
                shifts[(r, d["atom_name"])] = v
                names[r] = d["residue_name"]
            elif inside:
                inside = False
    return shifts, names


def atoms_like(shifts, r, prefixes):
    """Atoms of residue r whose name starts with one of the prefixes."""
    return sorted(a for (q, a) in shifts if q == r and a.startswith(prefixes))


# Side-chain amide groups as the spectrum types see them: the NH2 group
# (nitrogen, its two protons), the carbonyl carbon it is bound to and the
# two aliphatic carbons behind it, which stand where CA and CB of the
# preceding residue stand for a backbone amide.
SIDE_AMIDES = {"ASN": ("ND2", ("HD21", "HD22"), "CG", "CB", "CA"),
               "GLN": ("NE2", ("HE21", "HE22"), "CD", "CG", "CB")}


def side_chain_peaks(kind, shifts, names):
    """Peaks of the side-chain NH2 groups of Asn and Gln (and, in the HSQC,
    the indole NH of Trp) whose shifts are deposited."""
    peaks = []
    for r in sorted(names):
        if kind == "N15HSQC" and names[r] == "TRP" and (r, "HE1") in shifts and (r, "NE1") in shifts:
            peaks.append(([shifts[(r, "HE1")], shifts[(r, "NE1")]], [f"{r}:HE1", f"{r}:NE1"]))
        if names[r] not in SIDE_AMIDES:
            continue
        n, hs, co, c1, c2 = SIDE_AMIDES[names[r]]
        for h, nef_name in zip(hs, (hs[0][:-1] + "x", hs[0][:-1] + "y")):
            hshift = shifts.get((r, h), shifts.get((r, nef_name)))  # NEF names the pair x, y
            if hshift is None or (r, n) not in shifts:
                continue
            amide = [(hshift, f"{r}:{h}"), (shifts[(r, n)], f"{r}:{n}")]
            third = {"HNCO": [co], "HNCA": [c1], "HN(CO)CA": [c1], "HNCACB": [c1, c2],
                     "CBCA(CO)NH": [c1, c2]}.get(kind, [])
            if kind == "N15HSQC":
                peaks.append(([p for p, _ in amide], [t for _, t in amide]))
            for a in third:
                if (r, a) not in shifts:
                    continue
                x = (shifts[(r, a)], f"{r}:{a}")
                dims = [x, amide[1], amide[0]] if kind == "CBCA(CO)NH" else amide + [x]
                peaks.append(([p for p, _ in dims], [t for _, t in dims]))
    return peaks


def experiment_peaks(kind, shifts, names, side_chains=False):
    """[(positions, atoms)] with positions and atoms in the library's
    dimension order; with side_chains also the peaks of side-chain amides."""
    peaks = side_chain_peaks(kind, shifts, names) if side_chains else []
    for r in sorted(names):
        if names[r] == "PRO" or (r, "H") not in shifts or (r, "N") not in shifts:
            continue
        h, n = shifts[(r, "H")], shifts[(r, "N")]
        amide = [(h, f"{r}:H"), (n, f"{r}:N")]
        third = []
        if kind == "HNCO":
            third = [(r - 1, "C")]
        elif kind == "HNCA":
            third = [(r, "CA"), (r - 1, "CA")]
        elif kind == "HN(CO)CA":
            third = [(r - 1, "CA")]
        elif kind == "HNCACB":
            third = [(r, "CA"), (r, "CB"), (r - 1, "CA"), (r - 1, "CB")]
        elif kind == "CBCA(CO)NH":
            third = [(r - 1, "CA"), (r - 1, "CB")]
        elif kind == "HBHA(CO)NH":
            third = [(r - 1, a) for a in atoms_like(shifts, r - 1, ("HA", "HB"))]
        if kind == "N15HSQC":
            peaks.append(([h, n], [f"{r}:H", f"{r}:N"]))
            continue
        for q, a in third:
            if (q, a) not in shifts:
                continue
            x = (shifts[(q, a)], f"{q}:{a}")
            if kind in ("CBCA(CO)NH", "HBHA(CO)NH"):
                dims = [x, (n, f"{r}:N"), (h, f"{r}:H")]
            else:
                dims = amide + [x]
            peaks.append(([p for p, _ in dims], [t for _, t in dims]))
    return peaks


def nuclei(kind):
    if kind == "N15HSQC":
        return ["H", "N"]
    if kind == "CBCA(CO)NH":
        return ["C", "N", "H"]
    if kind == "HBHA(CO)NH":
        return ["H", "N", "H"]
    return ["H", "N", "C"]


def make_lists(nef, outdir, types=None, seed=1, noise=0.0, remove=0.0, artefacts=0,
               tolerance=(0.02, 0.2, 0.2), side_chains=False):
    """Writes the lists; returns {type: number of peaks written}. An
    artefacts value below 1 is a fraction: each list gains that share of
    its (remaining) peaks as artefacts."""
    shifts, names = read_shifts(nef)
    rng = np.random.default_rng(seed)
    tol = {"H": tolerance[0], "N": tolerance[1], "C": tolerance[2]}
    counts = {}
    os.makedirs(outdir, exist_ok=True)
    for kind in types or DEFAULT_TYPES:
        nuc = nuclei(kind)
        peaks = experiment_peaks(kind, shifts, names, side_chains)
        if remove > 0 and peaks:
            keep = rng.random(len(peaks)) >= remove
            peaks = [p for p, k in zip(peaks, keep) if k]
        if noise > 0:
            t = np.array([tol[x] for x in nuc])
            peaks = [(list(np.array(p) + rng.normal(0.0, noise, len(nuc)) * t), a) for p, a in peaks]
        if artefacts > 0 and peaks:
            pos = np.array([p for p, _ in peaks])
            lo, hi = pos.min(axis=0), pos.max(axis=0)
            extra = int(round(artefacts * len(peaks))) if artefacts < 1 else int(artefacts)
            for _ in range(extra):
                peaks.append((list(lo + rng.random(len(nuc)) * (hi - lo)), ["-"] * len(nuc)))
        name = FILE_NAMES[kind]
        with open(os.path.join(outdir, name + ".peaks"), "w") as out, \
                open(os.path.join(outdir, name + ".truth"), "w") as truth:
            out.write(f"# Number of dimensions {len(nuc)}\n")
            out.write(f"#SPECTRUM {kind} {' '.join(nuc)}\n")
            out.write("#TOLERANCE " + " ".join(f"{tol[x]:.3f}" for x in nuc) + "\n")
            for k, (p, a) in enumerate(peaks, 1):
                cols = " ".join(f"{x:8.3f}" for x in p)
                out.write(f"{k:6d} {cols} 1 U   0.000E+00  0.000E+00 e 0" +
                          " 0" * len(nuc) + "\n")
                truth.write(f"{k} {' '.join(a)}\n")
        counts[kind] = len(peaks)
    return counts


def peak_list_lines(counts, append_expected=False):
    """Command lines reading the lists of counts (files named by FILE_NAMES)
    and making the expected peaks of each; the first line of each kind
    starts anew, unless append_expected for the expected peaks."""
    lines = [f"read peaks {FILE_NAMES[kind]}.peaks" + (" append" if k else "") for k, kind in enumerate(counts)]
    lines += [f"peaks expected name={FILE_NAMES[kind]} type={kind}" + (" append" if k or append_expected else "")
              for k, kind in enumerate(counts)]
    return lines


def noesy_lists(nef, library, outdir):
    """Unassigned NOESY lists of the NEF file; returns their file names."""
    aside = os.path.join(outdir, "assigned")
    os.makedirs(aside, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                 "nef_noesy_to_xeasy.py"), nef, library, aside],
                   check=True, stdout=subprocess.DEVNULL)
    written = []
    for name in sorted(os.listdir(aside)):
        if not name.endswith(".peaks"):
            continue
        with open(os.path.join(aside, name)) as f, open(os.path.join(outdir, name), "w") as out:
            for line in f:
                if line.startswith("#"):
                    out.write(line)
                elif line[:6].strip():  # continuation lines of further assignments are dropped
                    w = line.split()
                    ndim = (len(w) - 7) // 2  # number, positions, 6 fields, the atoms
                    out.write(" ".join(w[:len(w) - ndim]) + " 0" * ndim + "\n")
        written.append(name)
    return written


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("nef")
    ap.add_argument("outdir")
    ap.add_argument("--types", default=",".join(DEFAULT_TYPES))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--noise", type=float, default=0.0)
    ap.add_argument("--remove", type=float, default=0.0)
    ap.add_argument("--artefacts", type=float, default=0)
    ap.add_argument("--tolerance", default="0.02,0.2,0.2")
    ap.add_argument("--noesy", metavar="LIBRARY")
    ap.add_argument("--side-chains", action="store_true")
    a = ap.parse_args(argv)
    if a.noesy:
        for name in noesy_lists(a.nef, a.noesy, a.outdir):
            print(f"noesy {name}")
    counts = make_lists(a.nef, a.outdir, a.types.split(","), a.seed, a.noise, a.remove,
                        a.artefacts, tuple(float(x) for x in a.tolerance.split(",")), a.side_chains)
    for k, v in counts.items():
        print(f"{FILE_NAMES[k]} {k} {v}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
