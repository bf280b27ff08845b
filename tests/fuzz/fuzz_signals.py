"""Fuzz family signals: runs ended at random moments.

A case writes a random set of files (a plot, a macro's redirection, an
appended redirection, whole-file writes of several kinds, spectra, contour
lines, a calculation's bundle, the protocol file) twice over: a first run
leaves the earlier complete files, a second run with other values is ended
at a random moment by SIGTERM, SIGHUP, SIGINT, a closed output pipe, or
Ctrl-C at a pseudo-terminal (where the command stops and the run goes on).
A run of the second script to its end in a copy of the folder gives the new
complete files. Findings:

- files: a file that is neither the earlier nor the new complete one (after
  a Ctrl-C at a terminal, where the run itself ends a stopped macro's
  redirection and plot, a redirection may be the new one's first lines and
  a plot any complete plot); a protocol file that is not the earlier one
  followed by the first lines of the new run's part;
- temporary: a "*.quarn-partial.*" file left behind;
- status: an exit status other than the signal's or the run's own (0), a
  case at a terminal whose state line (atoms, residues, restraints) differs
  from the complete run's;
- second: a second run of the script in the folder that fails or whose
  files are not the new complete ones;
- and the findings of every family (sanitizer, crash, hang).

Case n of a seed is always the same script, signal and moment (as a share of
the complete run's wall time).
"""

import os
import pty
import random
import re
import resource
import select
import shutil
import signal
import tempfile
import termios
import threading
import time

FAMILY = "signals"
# About a minute of the sanitizer build's CPU on 8 cores.
CI_CASES = 16
KINDS = ["files", "temporary", "second"]

HOW = ["SIGTERM", "SIGHUP", "SIGINT", "pipe", "terminal"]

PLOT_MACRO = """plot ps o-plot.ps
do i 1 150
  plot line 0 0 $i $v
end do
plot text 0 0 "variant $v"
plot close
"""
RED_MACRO = """print "variant $v"
print file=2l9r.nef
print "end of variant $v"
"""

# Steps: (name, command lines, target files, kind of target)
# kind: "whole" (a complete file or the earlier one), "append" (the earlier
# file, or it followed by the new part), "plot", "redirect".
STEPS = {
    "plot": (["plotmac"], ["o-plot.ps"], "plot"),
    "redirect": (["redmac > o-red.txt"], ["o-red.txt"], "redirect"),
    "append": (['print "appended $v" >> o-app.txt'], ["o-app.txt"], "append"),
    "upl": (["write upl o-w.upl"], ["o-w.upl"], "whole"),
    "pdb": (["write pdb o-w.pdb"], ["o-w.pdb"], "whole"),
    "nef": (["write nef o-w.nef"], ["o-w.nef"], "whole"),
    "ucsf": (["write spectrum o-s.ucsf type=ucsf"], ["o-s.ucsf"], "whole"),
    "xeasy": (["write spectrum o-x type=xeasy scale=$v"], ["o-x.3D.param", "o-x.3D.16"], "whole"),
    "contour": (["spectrum pick contourdim=N,H scale=0.9,0.09 half_pixel_cal contourfile=o-c.txt"], ["o-c.txt"],
                "whole"),
    "calc": (["calc structures=2 keep=1 steps=600 name=o-calc seed=$v"], ["o-calc.pdb"], "whole"),
}
PRELUDE = ["read seq demo", "read upl demo", "read aco demo",
           'read spectrum contour48 type=ucsf format="N15HSQC N H" info=none', "spectrum noise",
           "randomize seed=$v", "distances set bound=bound+0.0$v"]
STATE = 'print "fuzz-state $na $nr $nupl $naco"'
STATE_LINE = re.compile(r"fuzz-state (\d+) (\d+) (\d+) (\d+)")
INTERRUPTED = re.compile(rb"^ *\*\*\* WARNING: Interrupted: .*\n", re.M)


def seeds(fz):
    return ["signals"]



def run_checked(fz, quarn, stdin, folder, env, cpu_limit, kind, label):
    """A run that must end well: (finding kind, what, transcript, CPU s)."""
    rc, text, hung, cpu = fz.run_quarn(quarn, stdin, folder, env, cpu_limit)
    found, what = fz.classify(FAMILY, rc, text, hung, [])
    if not found and rc != 0:
        found, what = kind, f"the {label} run ended with status {rc}"
    return found, what, text, cpu

def fixtures(fz, work):
    fz.writer_fixtures(work)
    with open(os.path.join(work, "plotmac.qrn"), "w") as f:
        f.write(PLOT_MACRO)
    with open(os.path.join(work, "redmac.qrn"), "w") as f:
        f.write(RED_MACRO)


def build(rng, how):
    names = sorted(STEPS)
    if how == "terminal":
        # A calculation stopped at a terminal ends without its bundle file.
        names.remove("calc")
    chosen = rng.sample(names, rng.randint(3, len(names)))
    protocol = rng.random() < 0.6

    def script(v):
        lines = [f"v = {v}"] + (["protocol := o-prot.txt"] if protocol else []) + PRELUDE
        for n in chosen:
            lines += STEPS[n][0]
        lines += [STATE, "quit"]
        return ("\n".join(lines) + "\n").encode()

    targets = {t: STEPS[n][2] for n in chosen for t in STEPS[n][1]}
    if protocol:
        targets["o-prot.txt"] = "protocol"
    return chosen, script, targets


def normal(fz, data):
    return fz.STAMP.sub(b"@TIME", data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def leftovers(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs
                  if ".quarn-partial." in f)


def complete_plot(data):
    return data is not None and b"%%Trailer" in data and data.rstrip().split(b"\n")[-1].startswith(b"%%DocumentFonts")


def judge_file(fz, kind, how, earlier, new, got):
    """'' when the file is one the program may leave, else what is wrong."""
    if got is None:
        return "missing"
    g, a, b = normal(fz, got), normal(fz, earlier), normal(fz, new)
    if how == "terminal":
        # The interrupt's warning goes where the stopped macro's output goes.
        g = INTERRUPTED.sub(b"", g)
    if kind == "protocol":
        if not g.startswith(a):
            return "the earlier protocol lines are gone"
        rest, full = g[len(a):], b[len(a):]
        if rest and not rest.endswith(b"\n"):
            return f"cut protocol ({len(rest)} of {len(full)} new bytes)"
        if how != "terminal" and not full.startswith(rest):
            return f"cut protocol ({len(rest)} of {len(full)} new bytes)"
        if how == "terminal":
            # What a stopped command did not print is missing; the rest
            # comes in the order of the complete run.
            lines, want = iter(full.split(b"\n")), rest.split(b"\n")
            if not all(any(w == x for x in lines) for w in want):
                return "protocol lines that the complete run does not have in this order"
        return ""
    if g in (a, b):
        return ""
    if how == "terminal" and kind == "redirect" and b.startswith(g) and g.endswith(b"\n") and g:
        return ""
    if how == "terminal" and kind == "plot" and complete_plot(got):
        return ""
    return f"neither the earlier ({len(earlier)} bytes) nor the new file ({len(new)} bytes): {len(got)} bytes"


def run_ended(fz, quarn, stdin, work, env, cpu_limit, how, at, wall):
    """Runs quarn on stdin in work and ends it after `at` seconds; returns
    (status as os.waitstatus_to_exitcode, output, CPU seconds, hang). A run
    that has not ended after `wall` seconds is a hang."""
    out = bytearray()

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (int(cpu_limit), int(cpu_limit) + 5))

    start = time.monotonic()
    if how == "terminal":
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(work)
                limit()
                attrs = termios.tcgetattr(0)
                attrs[3] &= ~termios.ECHO
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.closerange(3, 65536)
                os.execve(quarn, [quarn], env)
            finally:
                os._exit(127)
        writer = threading.Thread(target=lambda: os.write(fd, stdin), daemon=True)
        writer.start()
        rfd = fd
    else:
        rfd, wfd = os.pipe()
        sin = os.path.join(work, ".stdin")
        with open(sin, "wb") as f:
            f.write(stdin)

        def child_setup():
            limit()

        with open(sin, "rb") as fin:
            import subprocess
            p = subprocess.Popen([quarn], stdin=fin, stdout=wfd, stderr=wfd, cwd=work, env=env,
                                 preexec_fn=child_setup, close_fds=True)
        os.close(wfd)
        pid = p.pid
    done = False
    status = None
    usage = None
    ended = False
    deadline = start + wall
    while True:
        now = time.monotonic()
        if not ended and now - start >= at:
            ended = True
            if how == "pipe":
                if rfd >= 0:
                    os.close(rfd)
                rfd = -1
            else:
                # At the terminal as Ctrl-C would, but keeping the lines
                # typed ahead (the terminal's Ctrl-C drops them).
                try:
                    os.kill(pid, signal.SIGINT if how == "terminal" else getattr(signal, how))
                except ProcessLookupError:
                    pass
        if rfd >= 0:
            ready, _, _ = select.select([rfd], [], [], 0.02)
            if ready:
                try:
                    data = os.read(rfd, 65536)
                except OSError:
                    data = b""
                if data:
                    out.extend(data)
                elif how != "terminal":
                    os.close(rfd)
                    rfd = -1
        else:
            time.sleep(0.02)
        got, st, usage = os.wait4(pid, os.WNOHANG)
        if got == pid:
            status = st
            done = True
        if done:
            break
        if now > deadline:
            os.kill(pid, signal.SIGKILL)
    if rfd >= 0:
        while True:
            ready, _, _ = select.select([rfd], [], [], 0.05)
            if not ready:
                break
            try:
                data = os.read(rfd, 65536)
            except OSError:
                break
            if not data:
                break
            out.extend(data)
        os.close(rfd)
    cpu = usage.ru_utime + usage.ru_stime
    hung = ""
    if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGXCPU:
        hung = f"over {cpu_limit:g} s of CPU time"
    elif os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL:
        hung = f"no end after {wall:g} s"
    text = out.decode("latin-1").replace("\r\n", "\n")
    return os.waitstatus_to_exitcode(status), text, cpu, hung


def run_case(fz, quarn, seeds_, seed, number, cpu_limit, keep, show):
    rng = random.Random(f"{seed}:{FAMILY}:{number}")
    how = rng.choice(HOW)
    share = rng.uniform(0.05, 1.1)
    chosen, script, targets = build(rng, how)
    env = fz.quarn_env()
    top = tempfile.mkdtemp(prefix="quarn-fuzz-signals-")
    text = ""
    src = f"{how} at {share:.2f} of the run into {'+'.join(chosen)}" + (" +protocol" if "o-prot.txt" in targets else "")
    cpu = 0.0
    try:
        first, complete, ended = (os.path.join(top, d) for d in ("first", "complete", "ended"))
        os.makedirs(first)
        fixtures(fz, first)
        kind, what, text, c = run_checked(fz, quarn, script(1), first, env, cpu_limit, "status", "first")
        cpu += c
        if not kind:
            for d in (complete, ended):
                shutil.copytree(first, d, symlinks=True)
            t0 = time.monotonic()
            kind, what, ref, c = run_checked(fz, quarn, script(2), complete, env, cpu_limit, "status", "complete")
            wall = time.monotonic() - t0
            cpu += c
        if not kind:
            # Ten times the complete run, at least a minute: a run that
            # waits longer (for input that never comes) hangs.
            status, text, c, hung = run_ended(fz, quarn, script(2), ended, env, cpu_limit, how, share * wall,
                                              max(60.0, 10 * wall))
            cpu += c
            signum = {"pipe": signal.SIGPIPE, "terminal": signal.SIGINT}.get(how) or getattr(signal, how)
            own = status in (0, -signum) or (how == "terminal" and status == 1)
            kind, what = fz.classify(FAMILY, 0 if own else status, text, hung, [])
            if not kind and not own:
                kind, what = "status", f"exit status {status}"
            if not kind:
                left = leftovers(ended)
                if left:
                    kind, what = "temporary", ", ".join(left[:3])
            if not kind:
                for t, k in sorted(targets.items()):
                    bad = judge_file(fz, k, how, read(os.path.join(first, t)), read(os.path.join(complete, t)),
                                     read(os.path.join(ended, t)))
                    if bad:
                        kind, what = "files", f"{t}: {bad}"
                        break
            if not kind and how == "terminal":
                m, r = STATE_LINE.search(text), STATE_LINE.search(ref)
                if m and r and m.groups() != r.groups():
                    kind, what = "status", f"state {' '.join(m.groups())} after the interrupt, " \
                                           f"{' '.join(r.groups())} in the complete run"
            if not kind:
                # A second run in the same folder writes the new files whole.
                kind, what, again, c = run_checked(fz, quarn, script(2), ended, env, cpu_limit, "second", "second")
                cpu += c
                if not kind:
                    for t, k in sorted(targets.items()):
                        if k in ("append", "protocol"):
                            continue
                        got, new = read(os.path.join(ended, t)), read(os.path.join(complete, t))
                        if got is None or normal(fz, got) != normal(fz, new):
                            kind, what = "second", f"{t} after the second run is not the new file"
                            break
                if not kind and leftovers(ended):
                    kind, what = "temporary", "after the second run: " + ", ".join(leftovers(ended)[:3])
        if show:
            print(f"==== signals case {number}: {src}\n{script(2).decode()}----\n{text}", flush=True)
        if kind and keep:
            fz.keep_finding(os.path.join(keep, f"{FAMILY}-{seed}-{number}"), top, script(2), text, src)
        return FAMILY, number, kind, what, src, cpu
    finally:
        shutil.rmtree(top, ignore_errors=True)
