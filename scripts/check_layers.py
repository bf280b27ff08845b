#!/usr/bin/env python3
"""Checks that the foundation of src/ stands one way.

The foundation folders, bottom to top: support, interpreter, data. A file
of one of them may include headers of its own folder and of the foundation
folders below it, never one of a folder above (a higher foundation folder or
any subsystem folder). See docs/ARCHITECTURE.md (Layers).

    check_layers.py [SOURCE_ROOT]   exit status 1 and the offending lines
                                    when an include runs upwards
    check_layers.py --self-test     plants bad includes in a scratch tree
                                    and checks that each one is caught
"""
import os
import re
import sys
import tempfile

FOUNDATION = ["support", "interpreter", "data"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def violations(root):
    """(file, line number, included path) of every include that runs upwards."""
    found = []
    src = os.path.join(root, "src")
    for level, folder in enumerate(FOUNDATION):
        allowed = set(FOUNDATION[: level + 1])
        for d, _, files in os.walk(os.path.join(src, folder)):
            for f in sorted(files):
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(d, f)
                with open(path, errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue  # a system header or a file beside it
                        if m.group(1).split("/")[0] not in allowed:
                            found.append((os.path.relpath(path, root), number, m.group(1)))
    return found


def check(root):
    bad = violations(root)
    for path, number, included in bad:
        print(f"{path}:{number}: includes {included}, which lies above its layer")
    if bad:
        print(f"{len(bad)} include(s) against the foundation layers "
              f"({' < '.join(FOUNDATION)})")
        return 1
    return 0


def self_test():
    """A clean tree passes; each planted upward include is reported."""
    plants = [("support", "interpreter/messages.h"), ("support", "data/quarndata.h"),
              ("interpreter", "app/language_bridge.h"), ("interpreter", "plot/plot.h"),
              ("interpreter", "data/quarndata.h"), ("data", "molecule/build.h"),
              ("data", "app/reset.h")]
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        def write(rel, includes):
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.writelines(f'#include "{i}"\n' for i in includes)
            return path
        write("support/a.cpp", ["support/a.h", "<vector>"])
        write("interpreter/b.cpp", ["support/a.h", "interpreter/b.h", "local.h"])
        write("data/c.h", ["interpreter/b.h", "support/a.h", "data/d.h"])
        write("app/e.cpp", ["data/c.h", "plot/p.h"])  # the top may include anything
        if violations(root):
            print("self-test: the clean tree was refused:", violations(root))
            failures += 1
        for folder, included in plants:
            path = write(f"{folder}/planted.cpp", ["support/a.h", included])
            got = violations(root)
            want = [(os.path.relpath(path, root), 2, included)]
            if got != want:
                print(f"self-test: {folder} including {included}: got {got}")
                failures += 1
            os.remove(path)
        # The check's exit status follows its findings.
        write("support/planted.cpp", ["interpreter/messages.h"])
        if check(root) != 1:
            print("self-test: a planted include did not fail the check")
            failures += 1
    print("self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else
                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
