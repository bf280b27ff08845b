"""Renders PostScript files of the plot command with ghostscript.

Usage: plot_render.py FILE.ps ... [--bbox FILE.ps X0 Y0 X1 Y1]

Every file must render at 72 dpi to PGM with exit status 0, nothing
containing "Error" on stderr and one image per "%%Page:" line. With
--bbox the bounding box that ghostscript's bbox device finds on the
first page of that file must lie within 2 points of the given one.
Exit 0 when every check passes, 1 otherwise (77 without ghostscript)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np


def gs_available():
    return shutil.which("gs") is not None


def read_pgm_pages(path):
    """The images of a file of concatenated binary PGM pages, as uint8
    arrays (rows from the top of the page)."""
    data = open(path, "rb").read()
    pages, pos = [], 0
    token = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)")
    while pos < len(data):
        fields = []
        while len(fields) < 4:
            m = token.match(data, pos)
            if not m:
                return pages
            fields.append(m.group(2))
            pos = m.end()
        if fields[0] != b"P5":
            raise ValueError("not a binary PGM page")
        w, h = int(fields[1]), int(fields[2])
        pos += 1  # the single white-space character after the maximum
        pages.append(np.frombuffer(data[pos:pos + w * h], dtype=np.uint8).reshape(h, w))
        pos += w * h
    return pages


def render(ps, work):
    """(pages, problems): the rendered pages of a PostScript file and what
    went wrong while rendering it."""
    out = os.path.join(work, os.path.basename(ps) + ".pgm")
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                          "-r72", "-sOutputFile=" + out, ps], capture_output=True, text=True)
    problems = []
    if run.returncode != 0:
        problems.append("%s: gs exit status %d" % (ps, run.returncode))
    if "Error" in run.stderr or "Error" in run.stdout:
        problems.append("%s: gs reports %s" % (ps, (run.stderr + run.stdout).strip()[:300]))
    pages = read_pgm_pages(out) if os.path.exists(out) else []
    expected = sum(1 for line in open(ps) if line.startswith("%%Page:"))
    if len(pages) != expected:
        problems.append("%s: %d images for %d pages" % (ps, len(pages), expected))
    return pages, problems


def bbox(ps):
    """The first page's bounding box from ghostscript's bbox device."""
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", ps],
                         capture_output=True, text=True)
    for line in run.stderr.splitlines():
        if line.startswith("%%HiResBoundingBox:"):
            return [float(v) for v in line.split()[1:5]]
    return None


def main(argv):
    if not gs_available():
        print("ghostscript (gs) is not installed")
        return 77
    files, boxes = [], []
    i = 1
    while i < len(argv):
        if argv[i] == "--bbox":
            boxes.append((argv[i + 1], [float(v) for v in argv[i + 2:i + 6]]))
            i += 6
        else:
            files.append(argv[i])
            i += 1
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for ps in files:
            problems += render(ps, work)[1]
    for ps, want in boxes:
        got = bbox(ps)
        if got is None or any(abs(a - b) > 2.0 for a, b in zip(got, want)):
            problems.append("%s: bounding box %s, expected about %s" % (ps, got, want))
    for p in problems:
        print(p)
    print("%d files rendered, %d problems" % (len(files), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
