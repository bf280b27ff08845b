#!/usr/bin/env python3
"""Checks that every command action has a routine of its own.

A command with several actions dispatches once, through its action table
(src/interpreter/action_table.h): each row names an action and holds its
routine, which does not ask again which action it runs. In the sources of
src/ this check fails on

- a test of a variable named action against a quoted name (action == "x",
  action != "x", "x" == action): a second dispatch on the name; and
- an action table (CommandAction<...> name[] = {...}) without its
  compile-time check static_assert(own_routines(name...)) after it, which
  refuses two rows that share a routine.

EXEMPT names the tables that are let pass, each with its reason; an entry
that names no table fails.

    check_dispatch.py [ROOT]        exit status 1 and the offending lines
                                    (ROOT: the repository, default this one)
    check_dispatch.py --self-test   plants faults in a scratch tree and
                                    checks that each is reported
"""
import os
import re
import sys
import tempfile

NAME_TEST = re.compile(r'\baction\s*[!=]=\s*"|"[^"]*"\s*[!=]=\s*action\b')
TABLE = re.compile(r'\bCommandAction<[^>]*>\s+(\w+)\s*\[\s*\]\s*=')
CHECK = 'static_assert(own_routines({}'

# (file under src/, table) -> why the table has no check.
EXEMPT = {
    # Tables whose routines take no action name; their check is added
    # with the next change of these files.
    ("molecule/molecules_command.cpp", "actions"): "routines without the action name",
    ("molecule/library_command.cpp", "actions"): "routines without the action name",
    ("molecule/atoms_command.cpp", "actions"): "routines without the action name",
}


def sources(root):
    top = os.path.join(root, "src")
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, top).replace(os.sep, "/"), path


def strip_comment(line):
    """The line without a trailing // comment (quotes are respected)."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
    return line


def findings(root, exempt=None):
    exempt = EXEMPT if exempt is None else exempt
    found, seen = [], set()
    for rel, path in sources(root):
        if rel == "interpreter/action_table.h":
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        lines = text.split("\n")
        for number, line in enumerate(lines, 1):
            if NAME_TEST.search(strip_comment(line)):
                found.append(f"src/{rel}:{number}: second dispatch on the action name: {line.strip()}")
        tables = [(m.group(1), m.start()) for m in TABLE.finditer(text)]
        for k, (name, start) in enumerate(tables):
            end = tables[k + 1][1] if k + 1 < len(tables) else len(text)
            if (rel, name) in exempt:
                seen.add((rel, name))
                continue
            if CHECK.format(name) in text[start:end]:
                continue
            number = text.count("\n", 0, start) + 1
            found.append(f"src/{rel}:{number}: action table {name} without "
                         f"static_assert(own_routines({name}))")
    for rel, name in sorted(set(exempt) - seen):
        found.append(f"{os.path.basename(__file__)}: exempt table {name} of src/{rel} is not there")
    return found


def self_test():
    """A clean tree passes; each planted fault is reported."""
    failures = 0
    clean = ('constexpr CommandAction<Run> kRows[] = {\n    {"a", a},\n};\n'
             'static_assert(own_routines(kRows));\n'
             '// action == "a" in a comment is no dispatch\n')
    planted = {
        "a name test": 'void f() {\n  if (action == "a") g();\n}\n',
        "a reversed name test": 'bool b = "a" != action;\n',
        "a table without its check": 'static constexpr CommandAction<Run> actions[] = {\n  {"a", a},\n};\n',
        "a check of another table": 'constexpr CommandAction<Run> kOne[] = {};\n'
                                    'constexpr CommandAction<Run> kTwo[] = {};\n'
                                    'static_assert(own_routines(kTwo));\n',
    }
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        write("peaks/clean.cpp", clean)
        write("io/kinds.cpp", 'constexpr CommandAction<Kind> kKinds[] = {};\n')
        exempt = {("io/kinds.cpp", "kKinds"): "a reason"}
        if findings(root, exempt):
            print("self-test: the clean tree was refused:", findings(root, exempt))
            failures += 1
        if not findings(root, {**exempt, ("io/gone.cpp", "kKinds"): "a table that is not there"}):
            print("self-test: an exemption of a missing table was not reported")
            failures += 1
        for what, text in planted.items():
            path = write("peaks/planted.cpp", text)
            if not findings(root, exempt):
                print(f"self-test: {what} was not reported")
                failures += 1
            os.remove(path)
    print("self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = findings(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
