"""Helpers shared by the real-data check scripts of this folder: the
arguments QUARN LIBDIR DATADIR, a quarn run on command lines, the upl
restraints quarn writes, and the peak lists made by nef_noesy_to_xeasy.py."""
import os
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))


def script_args(argv, doc, out=sys.stderr):
    """(quarn, lib, data) as absolute paths, or None after writing the usage
    doc to out when the count of arguments is wrong."""
    if len(argv) != 4:
        out.write(doc)
        return None
    return tuple(os.path.abspath(a) for a in argv[1:])


def real_files(data, entry, *names):
    """Paths of the files names of the real data set entry below data, or
    None (after a line on standard output) when one of them is missing."""
    paths = [os.path.join(data, "real", entry, n) for n in names]
    missing = [p for p in paths if not os.path.isfile(p)]
    if missing:
        print("no data set %s (missing %s)" % (entry, missing[0]))
        return None
    return paths


def run_quarn(quarn, lib, work, lines, macro=True):
    """Runs quarn in work with QUARNLIB=lib on the command lines and returns
    the finished process (stdout and stderr as text). With macro the lines
    go to the macro check.qrn run as "check"; otherwise they are the input
    itself, followed by "quit"."""
    if macro:
        with open(os.path.join(work, "check.qrn"), "w") as f:
            f.write("\n".join(lines) + "\n")
        commands = "check\nquit\n"
    else:
        commands = "\n".join(list(lines) + ["quit"]) + "\n"
    return subprocess.run([quarn], input=commands, capture_output=True, text=True, cwd=work,
                          env=dict(os.environ, QUARNLIB=lib))


def nef_to_xeasy(nef, lib, work, *options):
    """The XEASY peak lists of the NEF file in work, written by
    nef_noesy_to_xeasy.py with the library standard.lib of lib."""
    subprocess.run([sys.executable, os.path.join(TOOLS, "nef_noesy_to_xeasy.py"), nef,
                    os.path.join(lib, "standard.lib"), work] + list(options), check=True,
                   stdout=subprocess.DEVNULL)


def upl_restraints(path, least=6):
    """[(frozenset of unordered pairs, bound)] of every restraint of an upl
    file, and its lines as (res1, atom1, res2, atom2, bound). Lines with
    fewer than least words are skipped; a missing bound counts as 0, and a
    bound 0 continues the restraint before."""
    out, lines = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#") or len(w) < least:
                continue
            pair = frozenset([(w[0], w[2]), (w[3], w[5])])
            bound = float(w[6]) if len(w) > 6 else 0.0
            lines.append((w[0], w[2], w[3], w[5], bound))
            if bound != 0.0 or not out:
                out.append([set(), bound])
            out[-1][0].add(pair)
    return [(frozenset(p), b) for p, b in out], lines
