#!/usr/bin/env python3
"""The STAR syntax layer against gemmi on the same files: usage
star_syntax_check.py DRIVER FILE... (DRIVER: star_events_driver).

For every file both read the data blocks, save frames, items (tag, value
as text without its quotes or semicolons, and the line of its tag) and
loops (tags, the line of "loop_", and every value in order); the two
readings must be the same, and the layer must report no damage in a file
that gemmi reads. Exit 0 when every file agrees, 1 otherwise."""
import subprocess
import sys

import gemmi


def escaped(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n")


def text(raw):
    """A value as the layer gives it: without quotes or semicolons ("." and
    "?" stay, which gemmi gives as empty)."""
    return raw if raw in (".", "?") else gemmi.cif.as_string(raw)


def gemmi_events(path):
    out = []

    def items(container):
        for item in container:
            if item.pair is not None:
                out.append(f"I {item.line_number} {item.pair[0]} {escaped(text(item.pair[1]))}")
            elif item.loop is not None:
                loop = item.loop
                out.append(f"L {item.line_number} " + " ".join(loop.tags))
                out.extend("V " + escaped(text(v)) for v in loop.values)
            elif item.frame is not None:
                out.append(f"F {item.frame.name}")
                items(item.frame)
                out.append("E")

    for block in gemmi.cif.read(path):
        out.append(f"B {block.name}")
        items(block)
    return out


def main(argv):
    driver, files = argv[1], argv[2:]
    bad = 0
    for path in files:
        ours = subprocess.run([driver, path], capture_output=True, text=True, check=True).stdout.splitlines()
        theirs = gemmi_events(path)
        damage = [e for e in ours if e.startswith("D ")]
        ours = [e for e in ours if not e.startswith("D ")]
        values = sum(1 for e in theirs if e.startswith(("V ", "I ")))
        if ours == theirs and not damage:
            print(f"{path}: {len(theirs)} events, {values} values agree")
            continue
        bad += 1
        print(f"{path}: differs from gemmi")
        for d in damage[:5]:
            print("  damage: " + d)
        for i, (a, b) in enumerate(zip(ours, theirs)):
            if a != b:
                print(f"  event {i}: layer {a!r}, gemmi {b!r}")
                break
        if len(ours) != len(theirs):
            print(f"  {len(ours)} events against {len(theirs)}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
