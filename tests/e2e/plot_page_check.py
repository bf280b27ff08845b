#!/usr/bin/python3
"""Plots stay on their page.

Draws a set of plots through the plot command (the example of help plot,
the default frame, whose y-axis title has no room beside its labels, wide
number labels and long titles, landscape and letter paper, a layout of
panels), renders each file with ghostscript's bbox
device, which gives the bounding box of all that is drawn, and checks that
it lies inside the page of the file's own %%BoundingBox: no title, label
or line is cut off at the edge of the paper. A check is reported as
skipped when ghostscript is not installed.

usage: plot_page_check.py QUARN SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PLOTS = {
    # The example of help plot.
    "example": ["plot X0=-6.3 X1=6.3 Y0=-1.2 Y1=1.2", "plot frame xtext=x ytext=sin(x)",
                "plot function sin(x)"],
    # The default frame: labels -250 .. 250 and both titles.
    "default": ["plot frame xtext=x ytext=y"],
    # Wide labels and long titles, in a plot area that leaves room for the
    # labels (help plot: x0).
    "wide": ["plot x0=-180 X0=-12345.678 X1=12345.678 Y0=-0.000123 Y1=0.000123",
             'plot frame xtext="chemical shift (ppm)" ytext="intensity (arbitrary units)"',
             "plot function 0.0001*sin(x/1000)"],
    "landscape": ["plot frame xtext=x ytext=y"],
    "panels": ["plot layout rows=2 columns=2", "plot frame xtext=x ytext=y panel=1",
               "plot frame xtext=x ytext=y panel=2", "plot frame xtext=x ytext=y panel=3",
               "plot frame xtext=x ytext=y panel=4"],
}
OPEN = {"landscape": "plot ps landscape.ps orientation=landscape", "letter": "plot ps letter.ps size=letter"}
PLOTS["letter"] = ["plot frame xtext=x ytext=y"]


def main():
    quarn, source = sys.argv[1], sys.argv[2]
    gs = shutil.which("gs")
    if gs is None:
        print("SKIPPED: ghostscript (gs) is not installed")
        return 0
    work = tempfile.mkdtemp()
    try:
        lines = []
        for name, commands in PLOTS.items():
            lines += [OPEN.get(name, f"plot ps {name}.ps")] + commands + ["plot close"]
        lines.append("quit")
        env = dict(os.environ, QUARNLIB=os.path.join(source, "lib"))
        run = subprocess.run([quarn], input="\n".join(lines) + "\n", text=True, capture_output=True,
                             env=env, cwd=work)
        failures = []
        if "ERROR" in run.stdout or run.returncode != 0:
            failures.append("the plot commands failed:\n" + run.stdout)
        for name in PLOTS:
            ps = os.path.join(work, name + ".ps")
            if not os.path.exists(ps):
                failures.append(f"{name}: no file written")
                continue
            with open(ps) as f:
                page = [float(v) for v in re.search(r"^%%BoundingBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)",
                                                     f.read(), re.M).groups()]
            box = subprocess.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", ps],
                                 capture_output=True, text=True)
            m = re.search(r"%%HiResBoundingBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)", box.stderr + box.stdout)
            if m is None:
                failures.append(f"{name}: ghostscript gave no bounding box: {box.stderr}")
                continue
            drawn = [float(v) for v in m.groups()]
            # ghostscript clips at the page: what touches an edge was cut.
            inside = (drawn[0] > page[0] + 1 and drawn[1] > page[1] + 1 and drawn[2] < page[2] - 1
                      and drawn[3] < page[3] - 1)
            print(f"{name}: drawn {drawn}, page {page}" + ("" if inside else "  <- outside the page"))
            if not inside:
                failures.append(f"{name}: drawn {drawn} reaches the edge of the page {page}")
        for f in failures:
            print("FAILED:", f)
        print(f"{len(PLOTS)} plots, {len(failures)} failures")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
