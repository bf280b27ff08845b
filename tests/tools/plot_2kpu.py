"""Plots of the plot command rendered by ghostscript and read back.

Usage: plot_2kpu.py QUARN LIBDIR DATADIR

quarn reads the NEF restraints of 2kpu and the coordinates of 2kpu.pdb,
evaluates the target function and draws for every residue r a vertical
line from 0 to its contribution tfres(r), over X 0..nr and Y 0..the
largest value: once on an A4 portrait page, once on a landscape page that
also gets a second page, begun without reset after fill=3, holding a
filled triangle. A third file draws the spline and the longspline through
13 points of one period of sin x. Every file is rendered at 72 dpi
(page point (X, Y) of A4 portrait at pixel (297.5 + X, 421 - Y)); each
line must be inked up to its mapped height (within 1 px) and not above
it, the landscape page must be inked where its lines lie, the triangle
filled with the grey of fill 3, and the curves must lie within 2 px of
the mapped sine at 20 sample columns."""
import math
import os
import sys
import tempfile

from quarn_tools import real_data_args, run_quarn
from plot_render import gs_available, render

INK = 128  # grey levels below this count as ink


def page_xy(v, lo, hi):
    """Page coordinate of v on an axis lo..hi mapped onto -250..250."""
    return -250.0 + 500.0 * (v - lo) / (hi - lo)


def ink_rows(img, cols):
    rows = set()
    for c in cols:
        rows.update(int(r) for r in (img[:, c] < INK).nonzero()[0])
    return rows


def check_bars(img, values, top, failures, what):
    nr = len(values)
    bottom = 421 - page_xy(0.0, 0.0, top)
    for r, v in enumerate(values, 1):
        col = 297.5 + page_xy(r, 0.0, nr)
        cols = range(int(math.floor(col)) - 1, int(math.floor(col)) + 2)
        rows = ink_rows(img, cols)
        y = 421 - page_xy(v, 0.0, top)
        above = [k for k in rows if k < y - 1.5]
        if above:
            failures.append("%s: ink above residue %d's line (row %d, top %.1f)"
                            % (what, r, min(above), y))
        if bottom - y >= 3:
            want = set(range(int(math.ceil(y + 1)), int(bottom) - 1))
            if not want <= rows:
                failures.append("%s: residue %d's line (rows %.1f..%.1f) not inked"
                                % (what, r, y, bottom))


def check_landscape(img, values, top, failures):
    # Turned page: plot point (X, Y) lies at pixel (297.5 - Y, 421 - X).
    nr = len(values)
    for r, v in enumerate(values, 1):
        x = page_xy(r, 0.0, nr)
        y = page_xy(v / 2.0, 0.0, top)
        if v / top < 0.02:
            continue
        row, col = int(round(421 - x)), int(round(297.5 - y))
        patch = img[row - 1:row + 2, col - 1:col + 2]
        if not (patch < INK).any():
            failures.append("landscape: no ink at the middle of residue %d's line" % r)
    outside = img.copy()
    outside[421 - 252:421 + 252, int(297.5 - 252):int(297.5 + 252)] = 255
    if (outside < INK).any():
        failures.append("landscape: ink outside the plot area")


def check_sine(img, failures, what):
    two_pi = 2.0 * math.pi
    for k in range(20):
        x = two_pi * (k + 0.5) / 20
        col = 297.5 + page_xy(x, 0.0, two_pi)
        rows = ink_rows(img, [int(math.floor(col))])
        y = 421 - page_xy(math.sin(x), -1.5, 1.5)
        if not rows or min(abs(r + 0.5 - y) for r in rows) > 2.0:
            failures.append("%s: no curve within 2 px of sin(%.3f) (row %.1f)" % (what, x, y))


def main(argv):
    args = real_data_args(argv, __doc__, "2kpu", "2kpu.nef", "2kpu.pdb")
    if isinstance(args, int):
        return args
    quarn, lib, (nef, pdb) = args
    if not gs_available():
        print("ghostscript (gs) is not installed")
        return 1
    two_pi = 2.0 * math.pi
    sine = " ".join("%.6f %.6f" % (two_pi * k / 12, math.sin(two_pi * k / 12)) for k in range(13))
    bars = ["plot set X0=0 X1=$nr Y0=0 Y1=$top",
            "do r 1 $nr", "  plot line $r 0 $r tfres($r)", "end do"]
    macro = ["read pdb %s unknown=skip info=none" % pdb,
             "read nef %s skip=nef_molecular_system info=none" % nef,
             "eval t = tfcalc", "top = 0",
             "do r 1 $nr", "  eval v = tfres($r)", "  print VALUE $v",
             "  if ($v > $top) top = $v", "end do",
             "plot ps portrait"] + bars + [
             "plot ps landscape orientation=landscape"] + bars + [
             "plot set fill=3", "plot newpage",
             "plot polygon 10 0.1*$top 40 0.1*$top 25 0.6*$top",
             "plot ps sine", "plot set X0=0 X1=%.9f Y0=-1.5 Y1=1.5" % two_pi,
             "plot spline " + sine, "plot newpage",
             "plot longspline " + sine, "plot close"]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        run = run_quarn(quarn, lib, work, macro)
        values = [float(line.split()[1]) for line in run.stdout.splitlines()
                  if line.startswith("VALUE")]
        if "ERROR" in run.stdout or not values:
            print(run.stdout[-3000:])
            print("quarn did not draw the plots")
            return 1
        top = max(values)
        pages = {}
        for name in ("portrait", "landscape", "sine"):
            pages[name], problems = render(os.path.join(work, name + ".ps"), work)
            failures += problems
        if not failures:
            check_bars(pages["portrait"][0], values, top, failures, "portrait")
            check_landscape(pages["landscape"][0], values, top, failures)
            # The triangle of the second landscape page, filled with fill 3
            # (paint 0.30 of black: grey 0.3), near its centroid.
            x, y = page_xy(25, 0.0, len(values)), page_xy(0.27 * top, 0.0, top)
            grey = int(pages["landscape"][1][int(round(421 - x)), int(round(297.5 - y))])
            if abs(grey - 0.3 * 255) > 12:
                failures.append("landscape page 2: triangle grey %d, expected about 77" % grey)
            check_sine(pages["sine"][0], failures, "spline")
            check_sine(pages["sine"][1], failures, "longspline")
    for f in failures:
        print(f)
    print("%d residues drawn, largest contribution %.3f, %d failures"
          % (len(values), top, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
