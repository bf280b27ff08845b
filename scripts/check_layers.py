#!/usr/bin/env python3
"""Checks that the folders of src/ stand in the layer order of the map.

docs/ARCHITECTURE.md (section Layers) gives the order of the folders, top
first, in its first fenced block (one folder a line; a line of dashes marks
the foundation below it), and the table of the includes allowed to run
upwards ("| from → to | files | reason |"). A file may include headers of
its own folder and of every folder below it. An include of a folder above
fails unless its pair stands in the table with a reason; the foundation
(support, interpreter, data) may have no such pair at all. A folder of
src/ that the order does not place, and a pair of the table that no include
needs any more, fail too, so that the map stays true to the tree. The
toolkit src/assignment/asntools is a folder of its own here ("asntools").

The table's files column names the units (patterns such as vdw_*) whose
includes run along the arrow: an upward include from a unit it does not
name fails, and so does a name that no such include needs. Every unit of
src/ (a header, or a .cpp without one) stands in its folder's paragraph of
the section Files (`a_` `x` there stands for a_x, `a` (`_x`) for a_x, and
`a_`, `b_x` for a_x and b_x). The page may not grow over BUDGET bytes.

    check_layers.py [ROOT]          exit status 1 and the offending lines
                                    (ROOT: the repository, default this one)
    check_layers.py --self-test     plants bad includes and bad maps in a
                                    scratch tree and checks that each fails
"""
import fnmatch
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ARROW = re.compile(r'^\|\s*`?([a-z_]+)`?\s*(?:→|->)\s*`?([a-z_]+)`?\s*\|(.*)\|\s*$')
SUBLIBRARIES = {("assignment", "asntools"): "asntools"}
BUDGET = 25000  # bytes of docs/ARCHITECTURE.md: a map that one reads in one sitting


def read_map(doc):
    """(order bottom first, foundation folders, {(from, to): reason}, problems)."""
    problems = []
    with open(doc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    doc = "docs/ARCHITECTURE.md"
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == "## Layers")
    except StopIteration:
        return [], set(), {}, [f"{doc}: no section '## Layers'"]
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    section = lines[start + 1:end]
    order, foundation, in_block, seen_block, below_line = [], set(), False, False, False
    for line in section:
        if line.startswith("```"):
            if seen_block and not in_block:
                continue
            in_block = not in_block
            seen_block = True
            continue
        if not in_block:
            continue
        word = line.split()[0] if line.split() else ""
        if not word:
            continue
        if word.startswith("-"):
            below_line = True
            continue
        order.append(word)
        if below_line:
            foundation.add(word)
    order.reverse()
    if not order:
        problems.append(f"{doc}: the section Layers has no fenced block of folders")
    allowed = {}
    for line in section:
        m = ARROW.match(line.strip())
        if not m or m.group(1) == "from":
            continue
        cells = [c.strip() for c in m.group(3).split("|")]
        reason = cells[-1] if cells else ""
        pair = (m.group(1), m.group(2))
        if not reason:
            problems.append(f"{doc}: the arrow {pair[0]} → {pair[1]} has no reason")
        names = [n.strip().strip("`") for n in cells[0].split(",")] if len(cells) > 1 else []
        allowed[pair] = [n for n in names if n]
    return order, foundation, allowed, problems


def units_of_map(doc):
    """{folder path below src: set of unit names} of the section Files.

    A paragraph opens with a line `src/<folder>`: and lists its units in
    backticks; `a_` `x` stands for a_x and `a` (`_x`) for a_x."""
    with open(doc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if l.strip() == "## Files")
    except StopIteration:
        return None
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    units, folder = {}, None
    for line in lines[start + 1:end]:
        head = re.match(r"^`src/([a-z_/]+)`", line)
        if head:
            folder = head.group(1)
            units.setdefault(folder, set())
            line = line[head.end():]
        elif folder is None or not line.startswith("- "):
            continue
        tokens = re.findall(r"`([A-Za-z0-9_]+)", line)
        names = units[folder]
        for i, t in enumerate(tokens):
            names.add(t)
            if t.endswith("_"):
                later = tokens[i + 1:]
                names.update(t + u for u in later)
                names.update(t + u.split("_", 1)[1] for u in later if "_" in u.strip("_"))
            if t.startswith("_"):
                names.update(u + t for u in tokens[:i])
    return units


def map_size(doc):
    return os.path.getsize(doc)


def folder_of(parts):
    """The layer folder of a path below src/ given as its parts."""
    if len(parts) > 2 and (parts[0], parts[1]) in SUBLIBRARIES:
        return SUBLIBRARIES[(parts[0], parts[1])]
    return parts[0]


def findings(root):
    """The problems of the tree against its map, one text each."""
    doc = "docs/ARCHITECTURE.md"
    order, foundation, allowed, problems = read_map(os.path.join(root, doc))
    if not order:
        return problems
    level = {f: i for i, f in enumerate(order)}
    for pair in sorted(allowed):
        for f in pair:
            if f not in level:
                problems.append(f"table: {pair[0]} → {pair[1]} names {f}, which the layer order does not place")
        if pair[0] in level and pair[1] in level and level[pair[0]] >= level[pair[1]]:
            problems.append(f"table: {pair[0]} → {pair[1]} runs downwards; drop it from the table")
        if pair[0] in foundation:
            problems.append(f"table: {pair[0]} → {pair[1]}: the foundation includes nothing above it")
    src = os.path.join(root, "src")
    used, used_names = set(), set()
    units = units_of_map(os.path.join(root, doc))
    if units is None:
        problems.append(f"{doc}: no section '## Files'")
        units = {}
    for d, dirs, files in os.walk(src):
        dirs.sort()
        rel_dir = os.path.relpath(d, src)
        if rel_dir == ".":
            for sub in dirs:
                if sub not in level:
                    problems.append(f"src/{sub}: a folder that the layer order of {doc} does not place")
            continue
        own = folder_of(rel_dir.split(os.sep) + ["x"])
        if own not in level:
            continue
        listed = units.get(rel_dir.replace(os.sep, "/"))
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            unit = f.rsplit(".", 1)[0]
            path = os.path.join(d, f)
            if listed is None:
                if f.endswith(".h") or not os.path.exists(path[:-4] + ".h"):
                    problems.append(f"{os.path.relpath(path, root)}: the section Files of {doc} has no "
                                    f"paragraph `src/{rel_dir}`")
                listed = set()
            elif unit not in listed and (f.endswith(".h") or not os.path.exists(path[:-4] + ".h")):
                problems.append(f"{os.path.relpath(path, root)}: the unit {unit} is not in the paragraph "
                                f"`src/{rel_dir}` of the section Files of {doc}")
            with open(path, errors="replace") as text:
                for number, line in enumerate(text, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue  # a system header or a file beside it
                    target = folder_of(m.group(1).split("/"))
                    if target not in level or level[target] <= level[own]:
                        continue
                    pair = (own, target)
                    if pair in allowed and own not in foundation:
                        used.add(pair)
                        names = [n for n in allowed[pair] if fnmatch.fnmatchcase(unit, n)]
                        if names:
                            used_names.update((pair, n) for n in names)
                            continue
                        problems.append(f"{os.path.relpath(path, root)}:{number}: includes {m.group(1)}: "
                                        f"the arrow {own} → {target} of {doc} does not list {unit} in its files")
                        continue
                    problems.append(f"{os.path.relpath(path, root)}:{number}: includes {m.group(1)}: "
                                    f"{own} lies below {target}, and the table of {doc} has no arrow {own} → {target}")
    for pair in sorted(set(allowed) - used):
        if pair[0] in level and pair[1] in level and level[pair[0]] < level[pair[1]]:
            problems.append(f"table: no include runs {pair[0]} → {pair[1]} any more; drop it from the table")
    for pair in sorted(used):
        for n in allowed[pair]:
            if (pair, n) not in used_names:
                problems.append(f"table: {pair[0]} → {pair[1]} lists {n}, which includes nothing of "
                                f"{pair[1]}; drop it from the files")
    size = map_size(os.path.join(root, doc))
    if size > BUDGET:
        problems.append(f"{doc}: {size} bytes, over the budget of {BUDGET}; shorten it")
    return problems


def check(root):
    bad = findings(root)
    for p in bad:
        print(p)
    if bad:
        print(f"{len(bad)} problem(s) against the layers of docs/ARCHITECTURE.md")
        return 1
    return 0


MAP = """# map

## Layers

```
  app          top
  assignment   the engine
  restraints   a subsystem
  peaks        a subsystem
  asntools     the toolkit
 ------------- foundation
  data         central data
  interpreter  language
  support      helpers
```

| from → to | files | reason |
|---|---|---|
| peaks → restraints | p | peaks split the restraints made from them |

## Files

`src/support`: helpers.
- `a`; `planted`

`src/interpreter`: language.
- `b`, `planted`

`src/data`: central data.
- `c`, `d`, `planted`

`src/assignment/asntools`: the toolkit.
- `t`, `planted`

`src/peaks`: a subsystem (`p_` `x`, `y`).
- `p`, `planted`

`src/restraints`: a subsystem.
- `r` (`_s`), `planted`

`src/app`: top.
- `e`
"""


def self_test():
    """A clean tree passes; each planted fault is reported."""
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        def source(rel, includes):
            return write(os.path.join("src", rel), "".join(f'#include "{i}"\n' for i in includes))

        write("docs/ARCHITECTURE.md", MAP)
        source("support/a.cpp", ["support/a.h", "<vector>"])
        source("interpreter/b.cpp", ["support/a.h", "interpreter/b.h", "local.h"])
        source("data/c.h", ["interpreter/b.h", "support/a.h", "data/d.h"])
        source("assignment/asntools/t.cpp", ["data/c.h"])
        source("peaks/p.cpp", ["data/c.h", "assignment/asntools/t.h", "restraints/r.h"])
        source("restraints/r.cpp", ["peaks/p.h", "assignment/asntools/t.h"])
        source("app/e.cpp", ["data/c.h", "restraints/r.h"])  # the top may include anything
        if findings(root):
            print("self-test: the clean tree was refused:", findings(root))
            failures += 1

        def expect(what, planted, want):
            nonlocal failures
            got = findings(root)
            if len(got) != 1 or want not in got[0]:
                print(f"self-test: {what}: got {got}")
                failures += 1
            for path in planted:
                os.remove(path)

        # Upward includes: between two subsystems, into the toolkit's
        # engine, and in the foundation.
        plants = [("peaks/planted.cpp", "app/e.h"), ("assignment/asntools/planted.cpp", "peaks/p.h"),
                  ("support/planted.cpp", "interpreter/b.h"), ("interpreter/planted.cpp", "data/c.h"),
                  ("data/planted.cpp", "peaks/p.h"), ("restraints/planted.h", "app/e.h")]
        for rel, included in plants:
            path = source(rel, ["support/a.h", included])
            expect(f"{rel} including {included}", [path], f"src/{rel}:2: includes {included}")
        # A folder the order does not place.
        expect("an unplaced folder", [source("spectra/s.cpp", ["data/c.h"])], "src/spectra: a folder")
        os.rmdir(os.path.join(root, "src/spectra"))
        # A pair of the table that no include needs any more.
        os.rename(os.path.join(root, "src/peaks/p.cpp"), os.path.join(root, "p.cpp"))
        source("peaks/p.cpp", ["data/c.h"])
        expect("a stale table entry", [], "no include runs peaks → restraints")
        os.replace(os.path.join(root, "p.cpp"), os.path.join(root, "src/peaks/p.cpp"))
        # Table entries for the foundation, and without a reason.
        write("docs/ARCHITECTURE.md", MAP.replace("|---|---|---|\n", "|---|---|---|\n| data → peaks | x | a hook |\n"))
        path = source("data/planted.cpp", ["peaks/p.h"])
        got = findings(root)
        if not any("the foundation includes nothing above it" in g for g in got) or \
                not any("src/data/planted.cpp:1" in g for g in got):
            print("self-test: a table entry of the foundation:", got)
            failures += 1
        os.remove(path)
        write("docs/ARCHITECTURE.md", MAP.replace("| p | peaks split the restraints made from them |", "| p | |"))
        expect("an arrow without a reason", [], "has no reason")
        write("docs/ARCHITECTURE.md", MAP)
        # The files column and the Files list: a unit outside its arrow's
        # files, a name of the files that includes nothing, a unit that the
        # list lacks (the forms `p_` `x` and `r` (`_s`) stand for p_x, r_s).
        path = source("peaks/p_x.cpp", ["restraints/r.h"])
        expect("a unit outside the arrow's files", [path], "does not list p_x in its files")
        write("docs/ARCHITECTURE.md", MAP.replace("| p | peaks", "| p, q_* | peaks"))
        expect("a name of the files that includes nothing", [], "lists q_*, which includes nothing")
        write("docs/ARCHITECTURE.md", MAP)
        plants = [source("peaks/p_y.h", []), source("restraints/r_s.cpp", [])]
        if findings(root):
            print("self-test: the short forms of the Files list:", findings(root))
            failures += 1
        for path in plants:
            os.remove(path)
        expect("a unit the list lacks", [source("restraints/u.h", [])], "the unit u is not in the paragraph")
        write("docs/ARCHITECTURE.md", MAP + "x" * BUDGET)
        expect("a map over its budget", [], "over the budget")
        write("docs/ARCHITECTURE.md", MAP)
        # The check's exit status follows its findings.
        source("support/planted.cpp", ["interpreter/b.h"])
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
