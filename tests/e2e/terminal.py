"""Runs quarn at a pseudo-terminal, as a person at the keyboard would.

usage: terminal.py QUARN INPUT

The lines of INPUT are typed one by one (the terminal does not echo them),
except for two kinds of lines that steer the typing:

  #wait TEXT     waits (at most 120 s) until quarn has printed TEXT
  #interrupt     types Ctrl-C: the terminal sends SIGINT to quarn and to
                 the subprocesses it has started
  #sleep SECONDS waits that long (for a command to get going)

What quarn prints goes to standard output (with the terminal's line ends
made plain); the exit status is quarn's (128 + the signal when a signal
ended it). At the end the script waits (at most 120 s) for quarn to end.
"""

import os
import pty
import select
import sys
import termios
import time


def main():
    quarn, input_file = sys.argv[1], sys.argv[2]
    with open(input_file) as f:
        lines = f.read().splitlines()
    pid, fd = pty.fork()
    if pid == 0:
        attrs = termios.tcgetattr(0)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(0, termios.TCSANOW, attrs)
        os.execv(quarn, [quarn])
    out = bytearray()

    def pump(seconds):
        end = time.time() + seconds
        while True:
            left = end - time.time()
            if left <= 0:
                return True
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return True
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            out.extend(data)

    def wait_for(text):
        end = time.time() + 120
        while text.encode() not in out and time.time() < end:
            if not pump(0.05):
                break

    pump(0.2)
    for line in lines:
        if line.startswith("#wait "):
            wait_for(line[len("#wait "):])
        elif line.startswith("#sleep "):
            pump(float(line[len("#sleep "):]))
        elif line == "#interrupt":
            os.write(fd, b"\x03")
            pump(0.2)
        else:
            os.write(fd, line.encode() + b"\n")
            pump(0.05)
    end = time.time() + 120
    status = None
    while time.time() < end:
        alive = pump(0.1)
        done, st = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            status = st
            pump(0.1)
            break
        if not alive:
            _, status = os.waitpid(pid, 0)
            break
    if status is None:
        os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    sys.stdout.write(out.decode(errors="replace").replace("\r\n", "\n"))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


main()
