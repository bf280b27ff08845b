"""Protocol cases of the MPI family: the MPI build against the one-process
build.

A case takes an e2e case whose commands run a protocol (calc, anneal,
noecycles, shiftassign, assign, calibrate, grid, md, minimize, assigncs)
and that the MPI build runs under mpirun, sometimes with the numbers of
its protocol commands changed a little (more or fewer structures, another
seed, steps), and runs its input in the one-process build and under
mpirun with 2 or 3 processes of the MPI build, each in a copy of the
case's folder. The two runs must end with the same exit status, print the
same transcript and leave the same files (the build's platform name,
times and dates masked). Findings: "mpi" (the first difference).

fuzz.py passes the two programs and the helpers it shares; without a
one-process build (--serial) the family runs its parallel-loop probes only.
"""

import os
import random
import re
import shutil
import tempfile

PROTOCOL = re.compile(r"^\s*(calc|anneal|noecycles|shiftassign|assign|calibrate|grid|md|minimize|assigncs)\b",
                      re.M)
# Numbers of protocol commands that may change: small integers of these
# options (bounded so that a case stays short).
CHANGEABLE = re.compile(r"\b(structures|seed|steps|number|models|keep|cycles|nproc|sample|runs)=(\d+)\b")
PLATFORM = re.compile(rb"\((linux64-intel-openmpi|linux64-intel)\)")
# mpirun's notices after the output of a run whose exit status is not 0.
MPIRUN_TAIL = re.compile(rb"-{20,}\n(Primary job|mpirun detected).*\Z", re.S)


# Inputs whose results depend on the CPU time (limits of a few seconds or
# less, which a CPU clock that advances in ticks may or may not reach).
TIMED = re.compile(r"\b(gridtime|cputime|time=)")


def seeds(cases):
    """Folders of the e2e cases (of the MPI build's runs) with a protocol
    command in their input or macros, less those that measure time."""
    out = []
    for d, lines, macros in cases:
        texts = ["\n".join(lines)] + list(macros.values())
        if any(PROTOCOL.search(t) for t in texts) and not any(TIMED.search(t) for t in texts):
            out.append(d)
    return out


def changed_input(rng, text):
    """The input with, now and then, a number of a protocol line changed."""
    if rng.random() < 0.4:
        return text
    out = []
    for line in text.split("\n"):
        if PROTOCOL.match(line) and rng.random() < 0.6:
            def repl(m):
                v = int(m.group(2))
                return f"{m.group(1)}={rng.choice([max(1, v - 1), v, v + 1, max(1, 2 * v)]) if v < 50 else v}"
            line = CHANGEABLE.sub(repl, line)
        out.append(line)
    return "\n".join(out)


def written(work):
    """Relative paths of the files a run left in work (its own input and
    output files left out)."""
    found = []
    for base, _, files in os.walk(work):
        for f in files:
            full = os.path.join(base, f)
            p = os.path.relpath(full, work)
            # a link of the case (to a device such as /dev/full) is no file a run wrote
            if p not in (".stdin", ".out") and not os.path.islink(full):
                found.append(p)
    return sorted(found)


def masked(data, normalized):
    data = PLATFORM.sub(b"(PLATFORM)", data)
    data = MPIRUN_TAIL.sub(b"", data)
    return normalized(data, [])


def first_difference(a, b):
    x, y = a.split(b"\n"), b.split(b"\n")
    i = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
    one = x[i].decode("latin-1").strip()[:60] if i < len(x) else "(end)"
    two = y[i].decode("latin-1").strip()[:60] if i < len(y) else "(end)"
    return f"line {i + 1}: {one!r} (one process) became {two!r}"


def run_case(serial, parallel, folder, seed, number, cpu_limit, shared, keep):
    """(kind, what) of the protocol case: the input of folder in the
    one-process build and in the MPI build under mpirun; the folders of a
    finding go to keep (one-process run in "one", the MPI run in "mpi")."""
    rng = random.Random(f"{seed}:mpi-protocol:{number}")
    text = open(os.path.join(folder, "input"), errors="replace").read()
    stdin = changed_input(rng, text).encode()
    np = rng.choice([2, 3])
    works = [tempfile.mkdtemp(prefix="quarn-fuzz-mpi-one-"), tempfile.mkdtemp(prefix="quarn-fuzz-mpi-par-")]
    kind, what = None, ""
    try:
        for w in works:
            shared["copy_folder"](folder, w, skip=("expected", "input", "status", "expected-files"))
        rc1, out1, hung1, _ = shared["run_quarn"](serial, stdin, works[0], shared["env"](), cpu_limit)
        if hung1:
            return None, ""  # a change that made the case too long: no finding
        rc2, out2, hung2 = shared["run_mpi_one"](parallel, np, works[1], stdin, shared["mpi_env"](),
                                                 max(60.0, 4 * cpu_limit))
        kind, what = compare(rc1, out1, rc2, out2, hung2, np, works, shared["normalized"])
        if kind and keep:
            for w, name, out in ((works[0], "one", out1), (works[1], "mpi", out2)):
                shared["keep_finding"](os.path.join(keep, name), w, stdin, out, folder)
        return kind, what
    finally:
        for w in works:
            shutil.rmtree(w, ignore_errors=True)


def compare(rc1, out1, rc2, out2, hung2, np, works, normalized):
    if hung2:
        return "hang", f"{np} processes: {hung2}"
    a, b = masked(out1.encode("latin-1"), normalized), masked(out2.encode("latin-1"), normalized)
    if a != b:
        return "mpi", f"screen under {np} processes, {first_difference(a, b)}"
    if rc1 != rc2:
        return "mpi", f"exit status {rc2} under {np} processes, {rc1} in one"
    one, par = written(works[0]), written(works[1])
    if one != par:
        only = sorted(set(one) ^ set(par))
        return "mpi", f"files under {np} processes: {', '.join(only[:4])} in one run only"
    for f in one:
        x = masked(open(os.path.join(works[0], f), "rb").read(), normalized)
        y = masked(open(os.path.join(works[1], f), "rb").read(), normalized)
        if x != y:
            return "mpi", f"file {f} under {np} processes, {first_difference(x, y)}"
    return None, ""
