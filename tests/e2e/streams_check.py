#!/usr/bin/python3
"""quarn as a process among others: its standard streams and its end.

- Standard output closed by the caller (quarn >&-): the screen output goes
  nowhere, never into a file that the run opens later and that would then
  hold the number of the closed stream (a redirection file, a PDB file).
- Standard output on a device that takes nothing (a full disk): the run,
  and quarn --help and --version, end with status 1 and say so on standard
  error, not with status 0.
- Standard input a device that gives zero bytes and no line end
  (/dev/zero, /dev/full): the run ends at once with status 1 and "Cannot
  read line from standard input.", without taking up the memory.
- Standard output into a file: each screen line is there once printed,
  while the command that prints it still runs (calc's progress line of a
  finished conformer), and stays there when SIGTERM ends the run.
- SIGTERM to a run whose parallel loop has handed out passes to
  subprocesses: the subprocesses end with it at once, none goes on alone
  (the passes take a minute each here).
- Ctrl-C (SIGINT to the process group) of a run from a pipe while a shell
  command of the macro runs, and SIGINT or SIGTERM sent to the program
  alone then: the program ends by the signal, as without the shell
  command, and the macro does not go on.
- SIGTERM, SIGHUP, SIGINT and a closed output pipe while a plot is open, a
  macro writes into a redirection and the protocol file is on: the program
  ends by the signal, the plot and the redirection file are the earlier
  complete files, the protocol file holds its earlier lines and those of
  every command that ended, and no temporary is left; a second run writes
  all of them. SIGHUP ignored by the caller (nohup) stays ignored.

usage: streams_check.py QUARN SOURCE_DIR
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = """read seq demo
randomize seed=1
print "to the redirection" > r.txt
print "on the screen"
write pdb out
print "more screen"
quit
"""

PARALLEL = """read seq demo
read upl demo
read aco demo
nproc = 2
calc structures=4 keep=2 method=slowconf name=demo
quit
"""

# The same calculation conformer after conformer: the second conformer
# takes a minute.
SERIAL = """read seq demo
read upl demo
read aco demo
calc structures=3 keep=2 method=slowconf name=demo
quit
"""


# The earlier files, then a run ended while it writes new ones.
EARLIER_PLOT = """plot ps o.ps
plot text 0 0 "earlier"
plot close
quit
"""
ENDED = """protocol := prot.txt
print "before the plot"
plot ps o.ps
plot line 0 0 1 1
print "STARTED"
inner > r.txt
plot close
print "ENDED"
quit
"""
INNER = """print "new redirected line"
sleep $pause
error "after the pause"
"""


SHELL = """print "the shell command starts"
system sleep 30
print "the macro went on"
"""


def children(pid):
    """Process ids of the children of pid."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(p) for p in f.read().split()]
        except OSError:
            pass
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def ended_while_writing(quarn, env, work):
    """The files of a run that a signal (or a closed output pipe) ends while
    they are being written."""
    failures = []
    ignore_hup = lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)  # noqa: E731
    for how in ("SIGTERM", "SIGHUP", "SIGINT", "pipe", "nohup"):
        folder = os.path.join(work, "ended-" + how)
        os.makedirs(folder)
        with open(os.path.join(folder, "inner.qrn"), "w") as f:
            f.write(INNER)
        subprocess.run([quarn], input=EARLIER_PLOT, capture_output=True, text=True, env=env, cwd=folder)
        with open(os.path.join(folder, "o.ps")) as f:
            plot = f.read()
        with open(os.path.join(folder, "r.txt"), "w") as f:
            f.write("earlier redirection\n")
        with open(os.path.join(folder, "prot.txt"), "w") as f:
            f.write("earlier protocol\n")
        # A closed pipe ends the run at its next write to the screen, after
        # the pause: the files are then either the earlier or the new ones.
        pause = 2 if how in ("nohup", "pipe") else 60
        proc = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env=env, cwd=folder, text=True,
                                preexec_fn=ignore_hup if how == "nohup" else None)
        proc.stdin.write(f"pause = {pause}\n" + ENDED)
        proc.stdin.close()
        line = proc.stdout.readline()
        while line and "STARTED" not in line:
            line = proc.stdout.readline()
        # The macro has written its line into the redirection and sleeps.
        time.sleep(1)
        if how == "pipe":
            proc.stdout.close()
        else:
            proc.send_signal(signal.SIGHUP if how == "nohup" else getattr(signal, how))
        try:
            status = proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            proc.kill()
            status = proc.wait()
        if how != "pipe":
            proc.stdout.read()
            proc.stdout.close()
        left = [f for f in os.listdir(folder) if ".quarn-partial." in f]
        files = {}
        for name in ("o.ps", "r.txt", "prot.txt"):
            with open(os.path.join(folder, name)) as f:
                files[name] = f.read()
        what = f"{how} while files are written"
        if how == "nohup":
            if status != 1 or "new redirected line" not in files["r.txt"] or files["o.ps"] == plot:
                failures.append(f"{what}: status {status} (1 expected: the macro's error), r.txt "
                                f"{files['r.txt']!r}, the plot {'unchanged' if files['o.ps'] == plot else 'new'}")
        else:
            signum = signal.SIGPIPE if how == "pipe" else getattr(signal, how)
            if status != -signum:
                failures.append(f"{what}: status {status}, expected {-signum}")
            new_plot = "%%Trailer" in files["o.ps"] and files["o.ps"] != plot
            if files["o.ps"] != plot and not (how == "pipe" and new_plot):
                failures.append(f"{what}: the earlier plot is gone ({len(files['o.ps'])} bytes)")
            new_redirection = files["r.txt"] == "new redirected line\n*** ERROR: after the pause\n"
            if files["r.txt"] != "earlier redirection\n" and not (how == "pipe" and new_redirection):
                failures.append(f"{what}: the earlier redirection file is gone ({files['r.txt']!r})")
            prot = files["prot.txt"]
            if not prot.startswith("earlier protocol\n") or "STARTED" not in prot or \
                    ("ENDED" in prot and how != "pipe") or not prot.endswith("\n"):
                failures.append(f"{what}: protocol file {prot!r}")
        if left:
            failures.append(f"{what}: temporaries left: {left}")
        # A second run writes them all.
        if how != "nohup":
            run = subprocess.run([quarn], input="pause = 0\n" + ENDED, capture_output=True, text=True, env=env,
                                 cwd=folder)
            with open(os.path.join(folder, "r.txt")) as f:
                again = f.read()
            with open(os.path.join(folder, "o.ps")) as f:
                replot = f.read()
            if run.returncode != 1 or not again.startswith("new redirected line\n") or "%%Trailer" not in replot \
                    or replot == plot:
                failures.append(f"{what}: the second run: status {run.returncode}, r.txt {again!r}")
    return failures


def main():
    quarn, source = sys.argv[1], sys.argv[2]
    # A sanitizer build (third argument "sanitized") reserves its shadow
    # memory at the start and cannot run under an address-space limit.
    sanitized = len(sys.argv) > 3 and sys.argv[3] == "sanitized"
    env = dict(os.environ, QUARNLIB=os.path.join(source, "lib"))
    work = tempfile.mkdtemp()
    failures = []
    try:
        for f in ("demo.seq", "demo.upl", "demo.aco"):
            shutil.copy(os.path.join(source, "demo", f), work)
        shutil.copy(os.path.join(source, "tests/e2e/cases/calc-interrupt/slowconf.qrn"), work)
        with open(os.path.join(work, "screen.in"), "w") as f:
            f.write(SCREEN)
        with open(os.path.join(work, "shellwait.qrn"), "w") as f:
            f.write(SHELL)

        # Closed standard output.
        with open(os.path.join(work, "screen.in")) as stdin:
            run = subprocess.run([quarn], stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=env, cwd=work, close_fds=True, text=True,
                                 preexec_fn=lambda: os.close(1))
        with open(os.path.join(work, "r.txt")) as f:
            redirected = f.read()
        with open(os.path.join(work, "out.pdb")) as f:
            pdb = f.read()
        if run.returncode != 0:
            failures.append(f"closed standard output: status {run.returncode}, expected 0 ({run.stderr.strip()})")
        if redirected != "to the redirection\n":
            failures.append(f"closed standard output: r.txt holds {redirected!r}")
        if "screen" in pdb or "written" in pdb:
            failures.append("closed standard output: the screen output went into out.pdb")

        # Standard output on a full device: a run of commands, the usage
        # text and the version.
        for args in ([], ["--help"], ["--version"]):
            with open(os.path.join(work, "screen.in")) as stdin, open("/dev/full", "w") as full:
                run = subprocess.run([quarn] + args, stdin=stdin, stdout=full, stderr=subprocess.PIPE, env=env,
                                     cwd=work, text=True)
            if run.returncode != 1 or "*** ERROR: Standard output cannot be written." not in run.stderr:
                failures.append(f"quarn {' '.join(args)} on a full standard output: status {run.returncode}, "
                                f"standard error {run.stderr!r}")

        # Standard input without line ends: the memory the run took (the
        # address space is limited so that a run that keeps the whole
        # "line" ends before it takes the machine's memory).
        def limit_memory():
            if not sanitized:
                resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))

        for device in ("/dev/zero", "/dev/full"):
            with open(device, "rb") as stdin:
                proc = subprocess.Popen([quarn], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        env=env, cwd=work, preexec_fn=limit_memory)
                try:
                    said, _ = proc.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    said, _ = proc.communicate()
                usage = resource.getrusage(resource.RUSAGE_CHILDREN)
            if (proc.returncode != 1 or b"*** FATAL ERROR: Cannot read line from standard input." not in said
                    or (not sanitized and usage.ru_maxrss > 256 * 1024)):
                failures.append(f"standard input {device}: status {proc.returncode}, "
                                f"{usage.ru_maxrss // 1024} MB of memory, output {said[-200:]!r}")

        # Standard output into a file while a macro runs, then SIGTERM.
        log = os.path.join(work, "serial.log")
        with open(log, "w") as out:
            proc = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT, env=env,
                                    cwd=work, text=True)
            proc.stdin.write(SERIAL)
            proc.stdin.close()
            end = time.time() + 60
            seen = ""
            while "Conformer 1 of 3" not in seen and time.time() < end and proc.poll() is None:
                time.sleep(0.2)
                with open(log) as f:
                    seen = f.read()
            running = proc.poll() is None
            proc.send_signal(signal.SIGTERM)
            status = proc.wait(timeout=30)
        with open(log) as f:
            seen = f.read()
        if not running or status != -signal.SIGTERM or "Conformer 1 of 3: target function" not in seen:
            failures.append(f"screen output into a file: {'calc still ran' if running else 'the run ended'}, "
                            f"status {status} after SIGTERM, the file holds {seen!r}")

        # SIGTERM while passes run in subprocesses (the MPI build shares
        # the passes among its processes instead).
        version = subprocess.run([quarn, "--version"], capture_output=True, text=True, env=env).stdout
        mpi = "openmpi" in version
        if not mpi:
            proc = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, env=env, cwd=work, text=True)
            proc.stdin.write(PARALLEL)
            proc.stdin.close()
            seen = ""
            end = time.time() + 60
            while "Conformer 1 of 4" not in seen and time.time() < end:
                line = proc.stdout.readline()
                if not line:
                    break
                seen += line
            # Conformers 3 and 4 take a minute: once 1 is reported, 2 ends
            # at once and the passes of 3 and 4 start (on a loaded machine
            # the second fork can come a moment later).
            passes = children(proc.pid)
            end = time.time() + 20
            while len(passes) < 2 and time.time() < end:
                time.sleep(0.1)
                passes = children(proc.pid)
            if "Conformer 1 of 4" not in seen or len(passes) != 2:
                failures.append(f"parallel calc: {len(passes)} subprocesses running, expected 2; output {seen!r}")
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=30)
            end = time.time() + 10
            while any(alive(p) for p in passes) and time.time() < end:
                time.sleep(0.1)
            left = [p for p in passes if alive(p)]
            if left:
                failures.append(f"SIGTERM: subprocesses {left} still run after the program ended")
                for p in left:
                    os.kill(p, signal.SIGKILL)

        # Ctrl-C (SIGINT to the process group) in a run from a pipe while a
        # shell command runs, and SIGINT and SIGTERM sent to the program
        # alone (the shell command does not get them and is ended here).
        for to_group, sig in ((True, signal.SIGINT), (False, signal.SIGINT), (False, signal.SIGTERM)):
            proc = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, env=env, cwd=work, text=True, start_new_session=True)
            proc.stdin.write("shellwait\nprint 'after the macro'\nquit\n")
            proc.stdin.close()
            seen = proc.stdout.readline()
            while seen and "the shell command starts" not in seen:
                seen = proc.stdout.readline()
            time.sleep(1)
            if to_group:
                os.killpg(proc.pid, sig)
            else:
                proc.send_signal(sig)
            try:
                status = proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                status = None
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
            rest = proc.stdout.read()
            proc.stdout.close()
            if status != -sig or "went on" in rest or "after the macro" in rest:
                failures.append(f"{sig.name} to the {'process group' if to_group else 'program'} during a shell "
                                f"command: status {status}, then {rest!r}")
        failures += ended_while_writing(quarn, env, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    print(f"{12 if mpi else 13} stream and signal checks, {len(failures)} failures"
          + (" (the parallel-loop check is one for the one-process build)" if mpi else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
