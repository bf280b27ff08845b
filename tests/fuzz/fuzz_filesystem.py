"""Fuzz family filesystem: every writer into every kind of file.

A case runs a few writers (whole-file writes of several kinds, an append, a
spectrum, a plot, a redirection and an appended one, contour lines, the
protocol file), each into a target of a random kind: a new name, an
existing file (a random mode; as root a random owner), a symbolic link to a
file, to a name not made yet, to a missing folder, to a folder, a link loop,
a file with several hard links, a named pipe (a reader takes what comes),
links to /dev/null and /dev/full, a read-only file, a new name in a
read-only folder, a file on a full disk (a small tmpfs, as root where
mounting is allowed), and odd names (blanks, a leading dash, letters beyond
ASCII, 255 bytes, one byte more, a path near the length of a command line).
The same writers into plain new names of another folder give the contents
each must have. Findings (besides those of every family):

- files: a target whose contents, kind, link, mode, owner or hard links
  are not what the writer must leave (the new contents through links,
  pipes and devices; the earlier file where the write was refused);
- refused: a write that must fail (a missing folder, a folder, a loop, a
  read-only target of a user other than root, a full device, a name too
  long) without an error, or a write that must succeed with one;
- temporary: a "*.quarn-partial.*" file left behind.

Nothing outside the case's folder is written: devices are reached through
links of the folder.
"""

import os
import random
import shutil
import stat
import subprocess
import tempfile
import threading
import time

FAMILY = "filesystem"
# About a minute of the sanitizer build's CPU on 8 cores.
CI_CASES = 20
KINDS = ["files", "refused", "temporary"]

ROOT_USER = os.geteuid() == 0
OLD = b"old contents\n"

# Writer: (command lines with {f}; appends; big output (for a full disk)).
WRITERS = {
    "seq": (["write seq {f}"], False, False),
    "upl": (["write upl {f}"], False, False),
    "pdb": (["write pdb {f}"], False, True),
    "nef": (["write nef {f}"], False, True),
    "ucsf": (["write spectrum {f} type=ucsf"], False, True),
    "seq-append": (["write seq {f} append"], True, False),
    "plot": (["plot ps {f}", "plot line 0 0 1 1", 'plot text 0 0 "the plot"', "plot close"], False, False),
    "redirect": (["print file=2l9r.nef > {f}"], False, True),
    "redirect-append": (['print "an appended line" >> {f}'], True, False),
    "contour": (["spectrum pick contourdim=N,H scale=0.9,0.09 half_pixel_cal contourfile={f}"], False, True),
    "protocol": (["protocol := {f}", 'print "into the protocol"', "protocol :="], True, False),
}
# The peaks of the contour writer's pick are there already, so that a pick
# that fails (its file refused) leaves the data as one that succeeds.
PRELUDE = ["read seq demo", "read upl demo", "read aco demo",
           'read spectrum contour48 type=ucsf format="N15HSQC N H" info=none', "spectrum noise",
           "spectrum pick contourdim=N,H scale=0.9,0.09 half_pixel_cal", "randomize seed=1"]

# Kinds of target: whether the write must fail (None: either, judged by the
# contents).
TARGETS = ["new", "plain", "symlink", "dangling", "missing-folder", "folder-link", "loop", "hardlink", "fifo",
           "devnull", "devfull", "readonly-file", "readonly-folder", "full-disk", "blanks", "dash", "unicode",
           "name-255", "name-256", "deep"]
FAILS = {"missing-folder": True, "folder-link": True, "loop": True, "devfull": True, "name-256": True,
         "readonly-file": not ROOT_USER, "readonly-folder": not ROOT_USER, "full-disk": None}


def seeds(fz):
    return ["filesystem"]


def fixtures(fz, work):
    fz.writer_fixtures(work)


def quoted(name):
    return f'"{name}"' if " " in name else name


class Fifo:
    """The reader of a named pipe: what every writer that opens it sends."""

    def __init__(self, path):
        self.path, self.data, self.stop = path, bytearray(), False
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while not self.stop:
            try:
                fd = os.open(self.path, os.O_RDONLY)
            except OSError:
                return
            while True:
                chunk = os.read(fd, 65536)
                if not chunk:
                    break
                self.data.extend(chunk)
            os.close(fd)

    def finish(self):
        self.stop = True
        # A reader that waits for a writer gets one that writes nothing.
        try:
            fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            os.close(fd)
        except OSError:
            pass
        self.thread.join(5)


class Target:
    def __init__(self, k, kind, writer, rng, work):
        self.k, self.kind, self.writer, self.work = k, kind, writer, work
        self.fifo, self.mount, self.real, self.links, self.mode, self.owner = None, None, None, [], None, None
        self.fails = FAILS.get(kind, False)
        base = f"t{k}.dat"
        w = lambda p: os.path.join(work, p)  # noqa: E731
        if kind == "blanks":
            base = f"a name with blanks {k}.dat"
        elif kind == "dash":
            base = f"-t{k}.dat"
        elif kind == "unicode":
            base = f"t{k}-\u00e9\u00fc\u00df.dat"
        elif kind == "name-255":
            base = f"t{k}".ljust(251, "n") + ".dat"
        elif kind == "name-256":
            base = f"t{k}".ljust(252, "n") + ".dat"
        elif kind == "deep":
            # The folder path as long as a command line lets it be.
            folder = "/".join([f"d{k}".ljust(60, "d")] * 14)
            os.makedirs(w(folder))
            base = folder + f"/t{k}.dat"
        elif kind == "readonly-folder":
            os.makedirs(w(f"ro{k}"))
            base = f"ro{k}/t{k}.dat"
        elif kind == "full-disk":
            disk = w(f"disk{k}")
            os.makedirs(disk)
            if not ROOT_USER or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                                               capture_output=True).returncode != 0:
                # Without a small disk of its own: the full device.
                os.rmdir(disk)
                self.kind, self.fails = "devfull", True
            else:
                self.mount = disk
                base = f"disk{k}/t{k}.dat"
        self.name = base
        path = w(base)
        kind = self.kind
        if kind in ("plain", "readonly-file", "blanks", "dash", "unicode", "name-255", "deep", "full-disk") \
                and rng.random() < (1.0 if kind in ("plain", "readonly-file", "full-disk") else 0.5):
            with open(path, "wb") as f:
                f.write(OLD * (1500 if kind == "full-disk" else 1))
            self.mode = 0o444 if kind == "readonly-file" else rng.choice([0o600, 0o640, 0o644, 0o664])
            os.chmod(path, self.mode)
            if ROOT_USER and kind == "plain" and rng.random() < 0.5:
                self.owner = (1000 + k, 2000 + k)
                os.chown(path, *self.owner)
            self.real = path
        elif kind == "symlink":
            os.makedirs(w("sub"), exist_ok=True)
            self.real = w(f"sub/real{k}.dat")
            with open(self.real, "wb") as f:
                f.write(OLD)
            self.mode = rng.choice([0o600, 0o644])
            os.chmod(self.real, self.mode)
            os.symlink(self.real if rng.random() < 0.5 else f"sub/real{k}.dat", path)
        elif kind == "dangling":
            os.makedirs(w("sub"), exist_ok=True)
            self.real = w(f"sub/made{k}.dat")
            os.symlink(f"sub/made{k}.dat", path)
        elif kind == "missing-folder":
            os.symlink(f"nowhere{k}/x.dat", path)
        elif kind == "folder-link":
            os.makedirs(w(f"folder{k}/inside"))
            os.symlink(f"folder{k}", path)
        elif kind == "loop":
            os.symlink(f"t{k}.loop", path)
            os.symlink(base, w(f"t{k}.loop"))
        elif kind == "hardlink":
            with open(path, "wb") as f:
                f.write(OLD)
            self.mode = rng.choice([0o600, 0o644])
            os.chmod(path, self.mode)
            self.real = path
            for j in range(rng.randint(1, 2)):
                os.link(path, w(f"t{k}.link{j}"))
                self.links.append(w(f"t{k}.link{j}"))
        elif kind == "fifo":
            os.mkfifo(path)
            self.fifo = Fifo(path)
        elif kind in ("devnull", "devfull"):
            os.symlink("/dev/null" if kind == "devnull" else "/dev/full", path)
        elif kind == "readonly-folder":
            os.chmod(w(f"ro{k}"), 0o555)
        if kind == "full-disk":
            try:
                with open(w(f"disk{k}/fill"), "wb") as f:
                    while True:
                        f.write(b"x" * 4096)
                        f.flush()
            except OSError:
                pass
        self.before = self.snapshot()

    def commands(self):
        lines, _, _ = WRITERS[self.writer]
        return [line.format(f=quoted(self.name)) for line in lines]

    def path(self):
        return os.path.join(self.work, self.name)

    def snapshot(self):
        """What the target is: its kind, the link, the contents."""
        p = self.path()
        try:
            st = os.lstat(p)
        except OSError as e:
            return ("none", e.errno)
        if stat.S_ISLNK(st.st_mode):
            to = os.readlink(p)
            try:
                with open(p, "rb") as f:
                    data = f.read() if not stat.S_ISFIFO(os.stat(p).st_mode) and \
                        not stat.S_ISCHR(os.stat(p).st_mode) else b""
            except OSError:
                data = None
            return ("link", to, data)
        if stat.S_ISFIFO(st.st_mode):
            return ("fifo",)
        if stat.S_ISDIR(st.st_mode):
            return ("dir",)
        with open(p, "rb") as f:
            return ("file", f.read(), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid, st.st_nlink)

    def judge(self, fz, failed, reference, appends):
        """'' or (kind, what) of a finding."""
        if self.fifo:
            self.fifo.finish()
        must = self.fails
        if must is True and not failed:
            return "refused", f"no error for {self.kind} target {self.name!r} ({self.writer})"
        if must is False and failed:
            return "refused", f"an error for {self.kind} target {self.name!r} ({self.writer})"
        now = self.snapshot()
        ref = fz.STAMP.sub(b"@TIME", reference or b"")
        norm = lambda d: fz.STAMP.sub(b"@TIME", d)  # noqa: E731
        if failed:
            if self.kind == "fifo":
                return ""
            if now != self.before and not (self.kind == "full-disk" and now[0] == "none"):
                return "files", f"{self.kind} target {self.name!r} changed by a write that failed ({self.writer})"
            return ""
        if self.kind == "fifo":
            if now != ("fifo",):
                return "files", f"the pipe {self.name!r} is now {now[0]}"
            if norm(bytes(self.fifo.data)) != ref:
                return "files", f"the pipe's reader got {len(self.fifo.data)} bytes, {len(reference)} written " \
                                f"({self.writer})"
            return ""
        if self.kind in ("devnull", "symlink", "dangling"):
            if now[0] != "link" or now[1] != self.before[1]:
                return "files", f"the link {self.name!r} is now {now[0]} ({self.writer})"
            if self.kind == "devnull":
                return "" if stat.S_ISCHR(os.stat("/dev/null").st_mode) else ("files", "/dev/null was replaced")
        data_path = self.real or self.path()
        try:
            with open(data_path, "rb") as f:
                data = f.read()
            st = os.stat(data_path)
        except OSError:
            return "files", f"{self.kind} target {self.name!r}: {data_path} missing ({self.writer})"
        before = self.before
        if self.kind in ("symlink",):
            before_old = OLD
        else:
            before_old = before[1] if before[0] == "file" else b""
        want = (before_old if appends else b"") + ref
        if norm(data) != want:
            return "files", f"{self.kind} target {self.name!r}: {len(data)} bytes, {len(want)} expected " \
                            f"({self.writer})"
        if self.mode is not None and stat.S_IMODE(st.st_mode) != self.mode:
            return "files", f"{self.kind} target {self.name!r}: mode {stat.S_IMODE(st.st_mode):o}, " \
                            f"was {self.mode:o} ({self.writer})"
        if self.owner and (st.st_uid, st.st_gid) != self.owner:
            return "files", f"{self.kind} target {self.name!r}: owner {st.st_uid}:{st.st_gid}, was " \
                            f"{self.owner[0]}:{self.owner[1]} ({self.writer})"
        for link in self.links:
            if not os.path.samefile(link, data_path):
                return "files", f"the hard link {os.path.basename(link)} was split ({self.writer})"
        return ""

    def release(self):
        if self.fifo:
            self.fifo.finish()
        if self.mount:
            subprocess.run(["umount", "-l", self.mount], capture_output=True)
        for d in (f"ro{self.k}",):
            p = os.path.join(self.work, d)
            if os.path.isdir(p):
                os.chmod(p, 0o755)


def keep_case(dest, work, stdin, text, src):
    """The files of a finding: links as links, no pipes or devices."""
    def special(folder, names):
        return [n for n in names if not os.path.islink(os.path.join(folder, n))
                and not os.path.isdir(os.path.join(folder, n)) and not os.path.isfile(os.path.join(folder, n))]
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(work, dest, symlinks=True, ignore=special)
    for name, data in (("input", stdin), ("output.txt", text.encode("latin-1", "replace")),
                       ("seed-file", (src + "\n").encode())):
        with open(os.path.join(dest, name), "wb") as f:
            f.write(data)


def leftovers(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs
                  if ".quarn-partial." in f)


def step_outputs(text, n):
    """The transcript of each step, by its marker lines."""
    parts = {}
    for k in range(n):
        a = text.find(f"fuzz-step {k} begins")
        b = text.find(f"fuzz-step {k} ends")
        parts[k] = text[a:b] if a >= 0 and b >= 0 else None
    return parts


def script(steps):
    lines = list(PRELUDE)
    for k, cmds in enumerate(steps):
        lines.append(f'print "fuzz-step {k} begins"')
        lines += cmds
        lines.append(f'print "fuzz-step {k} ends"')
    lines.append("quit")
    return ("\n".join(lines) + "\n").encode()


def run_case(fz, quarn, seeds_, seed, number, cpu_limit, keep, show):
    rng = random.Random(f"{seed}:{FAMILY}:{number}")
    n = rng.randint(3, 6)
    writers = [rng.choice(sorted(WRITERS)) for _ in range(n)]
    # The protocol stays in one step of its own at a time: one per case.
    while writers.count("protocol") > 1:
        writers[writers.index("protocol")] = "seq"
    kinds = [rng.choice(TARGETS) for _ in range(n)]
    env = fz.quarn_env()
    top = tempfile.mkdtemp(prefix="quarn-fuzz-filesystem-")
    src = ", ".join(f"{w} into {t}" for w, t in zip(writers, kinds))
    text, kind, what, cpu, targets, stdin = "", None, "", 0.0, [], b""
    try:
        ref_dir, work = os.path.join(top, "reference"), os.path.join(top, "case")
        os.makedirs(ref_dir)
        os.makedirs(work)
        fixtures(fz, ref_dir)
        fixtures(fz, work)
        refs = [f"r{k}.dat" for k in range(n)]
        rc, ref_text, hung, c = fz.run_quarn(quarn, script(
            [[line.format(f=refs[k]) for line in WRITERS[w][0]] for k, w in enumerate(writers)]), ref_dir, env, cpu_limit)
        cpu += c
        kind, what = fz.classify(FAMILY, rc, ref_text, hung, [])
        if not kind and rc != 0:
            kind, what = "refused", f"the reference run ended with status {rc}"
        if not kind:
            targets = [Target(k, kinds[k], writers[k], rng, work) for k in range(n)]
            stdin = script([t.commands() for t in targets])
            rc, text, hung, c = fz.run_quarn(quarn, stdin, work, env, cpu_limit)
            cpu += c
            kind, what = fz.classify(FAMILY, rc, text, hung, [])
            parts = step_outputs(text, n)
            for k, t in enumerate(targets):
                if kind:
                    break
                part = parts[k]
                if part is None:
                    kind, what = "refused", f"step {k} ({t.writer} into {t.kind}) did not run to its end"
                    break
                failed = "*** ERROR" in part
                try:
                    with open(os.path.join(ref_dir, refs[k]), "rb") as f:
                        reference = f.read()
                except OSError:
                    reference = b""
                found = t.judge(fz, failed, reference, WRITERS[t.writer][1])
                if found:
                    kind, what = found
            if not kind:
                left = leftovers(work)
                if left:
                    kind, what = "temporary", ", ".join(left[:3])
            expected_rc = 1 if "*** ERROR" in text else 0
            if not kind and rc != expected_rc:
                kind, what = "refused", f"exit status {rc}, {expected_rc} expected"
        if show:
            print(f"==== filesystem case {number}: {src}\n{script([t.commands() for t in targets]).decode()}"
                  f"----\n{text}", flush=True)
        if kind and keep:
            for t in targets:
                t.release()
            keep_case(os.path.join(keep, f"{FAMILY}-{seed}-{number}"), work, stdin if targets else b"", text, src)
        return FAMILY, number, kind, what, src, cpu
    finally:
        for t in targets:
            t.release()
        shutil.rmtree(top, ignore_errors=True)
