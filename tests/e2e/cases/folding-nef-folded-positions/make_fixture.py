#!/usr/bin/env python3
"""Writes the fixtures of this case from data/real/2l9r/2l9r.nef: its
molecular system and shifts, and a few peaks of its 15N NOESY whose 15N
positions are folded into a window of 16 ppm below 128 ppm, once by
wrap-around (circular) and once by mirroring at the window's ends, as a
spectroscopist with a narrow 15N width records them.  Two peaks lie
exactly on the window's edges.  folded.txt lists peak, true and folded
15N position, the rule applied in Python."""
import shlex, sys
from pathlib import Path

root = Path(__file__).resolve().parents[4]
src = (root / "data/real/2l9r/2l9r.nef").read_text().split("\n")
TOP, SW = 128.0, 16.0
PEAKS = ["2", "7", "11", "12", "487", "489"]   # inside, below, above


def fold(p, mode):
    lo = TOP - SW
    if lo <= p <= TOP:
        return p
    if mode == "circular":
        while p > TOP:
            p -= SW
        while p < lo:
            p += SW
        return p
    while p < lo or p > TOP:
        p = 2 * TOP - p if p > TOP else 2 * lo - p
    return p


def frame(name):
    s = next(i for i, l in enumerate(src) if l.strip() == "save_" + name)
    e = next(i for i in range(s + 1, len(src)) if src[i].strip() == "save_")
    return src[s:e + 1]


head = src[:next(i for i, l in enumerate(src) if "save_nef_distance_restraint_list" in l)]
table = []
for mode in ("circular", "mirror"):
    out, cols, rows = [], [], []
    for l in frame("nef_nmr_spectrum_nnoe_final"):
        t = l.strip()
        if t.startswith("_nef_peak."):
            cols.append(t)
        elif cols and rows is not None and t and t != "stop_" and not t.startswith("_"):
            w = shlex.split(t)
            if w[1] in PEAKS:
                rows.append(w)
            continue
        elif t.startswith("1  ppm  15N"):
            w = t.split()
            w[4], w[5], w[6], w[7] = str(SW), str(TOP), mode, "false"
            l = "         " + "  ".join(w)
        if t == "stop_" and cols and rows is not None and rows:
            # two more peaks of the first one's protons, on the edges
            for pid, n in (("901", TOP), ("902", TOP - SW)):
                e = list(rows[0]); e[1] = pid; e[6] = "%.3f" % n; rows.append(e)
            k = cols.index("_nef_peak.position_1")
            for i, w in enumerate(rows, 1):
                p = float(w[6]); f = fold(p, mode)
                if mode == "mirror":
                    table.append((w[1], p, fold(p, "circular"), f))
                w = list(w); w[0] = str(i); w[k] = "%.3f" % f
                out.append("         " + "  ".join(w))
            rows = None
        out.append(l)
    Path("folded-%s.nef" % mode).write_text("\n".join(head + out) + "\n")
with open("folded.txt", "w") as f:
    f.write("# peak  true_15N  circular  mirror (window %.1f..%.1f)\n" % (TOP - SW, TOP))
    for pid, p, c, m in table:
        f.write("%5s %9.3f %9.3f %9.3f\n" % (pid, p, c, m))
