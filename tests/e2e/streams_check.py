#!/usr/bin/python3
"""quarn as a process among others: its standard streams and its end.

- Standard output closed by the caller (quarn >&-): the screen output goes
  nowhere, never into a file that the run opens later and that would then
  hold the number of the closed stream (a redirection file, a PDB file).
- Standard output on a device that takes nothing (a full disk): the run,
  and quarn --help and --version, end with status 1 and say so on standard
  error, not with status 0.
- SIGTERM to a run whose parallel loop has handed out passes to
  subprocesses: the subprocesses end with it at once, none goes on alone
  (the passes take a minute each here).
- Ctrl-C (SIGINT to the process group) of a run from a pipe while a shell
  command of the macro runs: the program ends by the signal, as without
  the shell command, and the macro does not go on.

usage: streams_check.py QUARN SOURCE_DIR
"""
import os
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


def main():
    quarn, source = sys.argv[1], sys.argv[2]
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

        # Ctrl-C in a run from a pipe while a shell command runs.
        proc = subprocess.Popen([quarn], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env=env, cwd=work, text=True, start_new_session=True)
        proc.stdin.write("shellwait\nprint 'after the macro'\nquit\n")
        proc.stdin.close()
        seen = proc.stdout.readline()
        while seen and "the shell command starts" not in seen:
            seen = proc.stdout.readline()
        time.sleep(1)
        os.killpg(proc.pid, signal.SIGINT)
        rest = proc.stdout.read()
        status = proc.wait(timeout=30)
        if status != -signal.SIGINT or "went on" in rest or "after the macro" in rest:
            failures.append(f"SIGINT during a shell command: status {status}, then {rest!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    print(f"{3 if mpi else 4} stream and signal checks, {len(failures)} failures"
          + (" (the parallel-loop check is one for the one-process build)" if mpi else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
