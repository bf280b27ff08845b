#!/usr/bin/python3
"""Lists the checks that CTest skipped, with the reason each one gave.

usage: list_skipped.py RESULTS.xml [TITLE]

RESULTS.xml is the JUnit file written by "ctest --output-junit". The reason
is what the check printed: the message of a GoogleTest skip (the lines after
"file:line: Skipped"), a line starting with "SKIPPED:" from a script, or
else the last line of the output. A missing results file is reported, not
an error: the listing only informs.
"""
import sys
import xml.etree.ElementTree as ET


def reason(output, fallback):
    lines = [l.rstrip() for l in output.splitlines()]
    for i, l in enumerate(lines):
        if l.endswith(": Skipped"):
            why = []
            for m in lines[i + 1:]:
                if not m or m.startswith("[  SKIPPED ]"):
                    break
                why.append(m)
            if why:
                return " ".join(why)
    for l in lines:
        if l.startswith("SKIPPED:"):
            return l[len("SKIPPED:"):].strip()
    for l in reversed(lines):
        if l.strip():
            return l.strip()
    return fallback


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().split("\n")[2], file=sys.stderr)
        return 2
    title = sys.argv[2] if len(sys.argv) > 2 else sys.argv[1]
    try:
        root = ET.parse(sys.argv[1]).getroot()
    except (OSError, ET.ParseError) as e:
        print("== skipped checks (%s): no results (%s)" % (title, e))
        return 0
    skipped = []
    for case in root.iter("testcase"):
        mark = case.find("skipped")
        if mark is None:
            continue
        out = case.findtext("system-out") or ""
        skipped.append((case.get("name"), reason(out, mark.get("message", ""))))
    print("== skipped checks (%s): %d" % (title, len(skipped)))
    for name, why in skipped:
        print("   %s: %s" % (name, why))
    return 0


if __name__ == "__main__":
    sys.exit(main())
