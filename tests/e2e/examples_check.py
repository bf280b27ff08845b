#!/usr/bin/python3
"""The examples of the help texts and of README.md work as written.

An example is the block of indented lines after a line "Example:" or
"Examples:" (or "Example (...):") of a help text in lib/help/quarn, or a
block of quarn commands indented by four blanks in README.md. Each runs in
a fresh program in a scratch directory, written into a macro (so that
loops and statements run as in a macro), after a prelude that gives it
the molecule most commands need: the demo peptide (demo/demo.seq, .upl,
.aco) with a bundle of 20 random structures stored (examples select
and delete among them) and a fresh random current structure. An example
passes when the program reports no error and ends with status 0.

An example runs only when every file it reads (read, append, readline,
file=, spectra=) is in the repository (demo/, data/, lib/); the others are listed as
skipped with the file they need, and so are the few that need data of the
user's (peak lists, spectra) or hours, named in SKIP with the reason.

usage: examples_check.py QUARN SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Examples that read no file but need data that the repository cannot give
# them: help topic, or one block of it ("help TOPIC: " and the block's first
# line), or "README " and the block's first line -> reason.
SKIP = {
    "help assign: peaks unassign": "assigns the user's NOESY peaks, read before it",
    "help calibrate: scale = calscale('1.0/d**6',3.8,0.0)": "calibrates the user's NOESY peaks, read before it",
    "noecycles": "needs the user's NOESY peak lists and chemical shifts",
    "shiftassign": "needs the user's peak lists with expected peaks",
    "assigncs": "needs the user's peak lists with expected peaks",
    "safe": "switches restricted mode on, which every later command obeys",
    "rdc": "needs a molecule with a tensor residue (TEN) of the user's",
    "pcs": "needs a molecule with a tensor residue (TEN) of the user's",
    "README nproc = 8": "calculates from the user's sequence and restraints, read before it",
}
# Words that start a shell command in README.md, not a quarn command.
SHELL = {"bash", "cmake", "mpirun", "rlwrap", "printf", "quarn", "apt-get", "sudo", "cd", "export", "QUARNLIB=lib"}
PRELUDE = ["read seq demo info=none", "read upl demo info=none", "read aco demo info=none",
           "do i 1 20", "  randomize seed=$i info=none", "  write pdb start$i info=none",
           "  append pdb start$i info=none", "end do", "randomize seed=1 info=none"]


def help_examples(source):
    """Blocks indented by two blanks after a line "Example:" (or "Examples:",
    "Example (...):"; a blank line between is allowed), or after a paragraph
    whose last line says "e.g." or "for example"; what follows three blanks
    on a line of the block is a comment (help selection)."""
    found = []
    hdir = os.path.join(source, "lib/help/quarn")
    for name in sorted(os.listdir(hdir)):
        with open(os.path.join(hdir, name)) as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines):
            header = re.match(r"^\s*Examples?\b.*:\s*$", lines[i])
            intro = (lines[i][:1].strip() and re.search(r"\be\.g\.|\bfor example\b", lines[i], re.I)
                     and i + 2 < len(lines) and not lines[i + 1].strip() and lines[i + 2].startswith("  "))
            if header or intro:
                i += 1
                if i < len(lines) and not lines[i].strip():
                    i += 1
                block = []
                while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                    block.append(re.split(r"\s{3,}", lines[i][2:].strip())[0])
                    i += 1
                if block:
                    found.append((f"help {name}: {block[0][:40]}", name, block))
            else:
                i += 1
    return found


def readme_examples(source):
    found = []
    with open(os.path.join(source, "README.md")) as f:
        lines = f.read().split("\n")
    i, n = 0, 0
    while i < len(lines):
        if lines[i].startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or
                                      (not lines[i].strip() and i + 1 < len(lines) and lines[i + 1].startswith("    "))):
                block.append(lines[i][4:].split("  #")[0].rstrip())
                i += 1
            n += 1
            first = block[0].split()[0]
            if first not in SHELL and "/" not in first:
                found.append((f"README block {n} ({block[0][:40]})", f"README {block[0]}", [b for b in block if b]))
        else:
            i += 1
    return found


def files_read(block):
    """The files an example reads: (word as written, extension)."""
    out = []
    for line in block:
        w = line.split()
        if len(w) >= 3 and w[0] in ("read", "append"):
            out.append((w[2], w[1]))
        elif len(w) >= 2 and w[0] == "readline":
            out.append((w[1], ""))
        elif len(w) >= 2 and w[0] == "print" and w[1].startswith("file="):
            out.append((w[1][5:], ""))
        for m in re.finditer(r"\bfile=(\S+)", line):
            if w[0] in ("fragment", "distpot") and w[1] == "read":
                out.append((m.group(1), ""))
        for m in re.finditer(r"\bspectra=([^\s,]+)", line):
            out.append((m.group(1), ""))
    return out


def locate(source, name, ext):
    """The repository file that the name stands for, or None."""
    if "${libdir}" in name or "$libdir" in name:
        return "lib"
    base = os.path.basename(name)
    candidates = {base, base + "." + ext}
    for top in ("demo", "data", "lib"):
        for root, _, files in os.walk(os.path.join(source, top)):
            for f in files:
                if f in candidates:
                    return os.path.join(root, f)
    return None


def main():
    quarn, source = sys.argv[1], sys.argv[2]
    examples = help_examples(source) + readme_examples(source)
    if len(examples) < 60:
        print(f"FAILED: only {len(examples)} examples found")
        return 1
    passed, skipped, failures = 0, [], []
    for label, key, block in examples:
        if key in SKIP or label in SKIP:
            skipped.append(f"{label}: {SKIP.get(key) or SKIP[label]}")
            continue
        needed = files_read(block)
        missing = [n for n, e in needed if locate(source, n, e) is None]
        if missing:
            skipped.append(f"{label}: reads {', '.join(missing)}, a file of the user's, not in the repository")
            continue
        work = tempfile.mkdtemp()
        try:
            for f in ("demo.seq", "demo.upl", "demo.aco"):
                shutil.copy(os.path.join(source, "demo", f), work)
            for n, e in needed:
                path = locate(source, n, e)
                if path != "lib":
                    shutil.copy(path, work)
            with open(os.path.join(work, "prelude.qrn"), "w") as f:
                f.write("\n".join(PRELUDE) + "\n")
            with open(os.path.join(work, "example.qrn"), "w") as f:
                f.write("\n".join(block) + "\n")
            # An example that asks gets its answer on the next line.
            stdin = "prelude\nexample\n" + ("5\n" if any(l.split()[0] == "ask" for l in block) else "") + "quit\n"
            env = dict(os.environ, QUARNLIB=os.path.join(source, "lib"))
            run = subprocess.run([quarn], input=stdin, text=True, capture_output=True, env=env, cwd=work,
                                 timeout=300)
            out = run.stdout + run.stderr
            if "*** ERROR" in out or "FATAL" in out or run.returncode != 0:
                failures.append(f"{label} (status {run.returncode}):\n  " + "\n  ".join(block) + "\n" +
                                "\n".join(l for l in out.splitlines() if "ERROR" in l or "FATAL" in l))
            else:
                passed += 1
        finally:
            shutil.rmtree(work)
    for s in skipped:
        print("SKIPPED:", s)
    for f in failures:
        print("FAILED:", f)
    print(f"examples: {passed} work as written, {len(skipped)} skipped, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
