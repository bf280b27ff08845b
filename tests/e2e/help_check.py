#!/usr/bin/python3
"""Every command word and every macro of lib/macro has its help.

The words are taken from the program itself: the command table of the main
program (src/app/quarn_main.cpp), the commands and statements that the
interpreter runs itself (src/interpreter/tovrak.cpp) and the macro files of
lib/macro. For each word "help word" must show a help text of its own (not
a list of topics, not "No help about ..."): a usage line that begins with
the word, the options, and an example (a line "Example:" or "Examples:").
"help" without words, the index, must list every word as a topic key and
each of its headings once.

Every name a user types in an expression or an assignment has help too:
the system variables (src/app/language_bridge.cpp), the variables the
interpreter itself reads (nproc, path, erract, ...), the program functions
(src/app/*functions.cpp) and the interpreter's functions
(src/interpreter/expressions.cpp, intrinsics.cpp): "help name" shows a
text (or, for a name that several topics explain, lists them), never
"No help about ...".

usage: help_check.py QUARN SOURCE_DIR
"""
import os
import re
import subprocess
import sys

# Words of the interpreter that are parts of other statements.
PARTS = {"go", "else", "end"}


def command_words(source):
    words = []
    with open(os.path.join(source, "src/app/quarn_main.cpp")) as f:
        text = f.read()
    table = text[text.index("Command table[kCommands] = {"):]
    table = table[: table.index("};")]
    words += re.findall(r'\{"([a-z]+)",', table)
    with open(os.path.join(source, "src/interpreter/tovrak.cpp")) as f:
        words += sorted(set(re.findall(r'\bww? == "([a-z]+)"', f.read())) - PARTS)
    macros = sorted(n[:-4] for n in os.listdir(os.path.join(source, "lib/macro")) if n.endswith(".qrn"))
    return words, macros


# Variables of the interpreter a user sets (the special ones and those the
# statements read).
INTERPRETER_VARIABLES = ["echo", "info", "timing", "digits", "prompt", "protocol", "nproc", "path", "erract"]
# Type codes of argument lists and other literals in intrinsics.cpp.
NOT_FUNCTIONS = {"i", "ii", "r", "s", "ss"}


def names(source):
    """System variables, interpreter variables and functions."""
    with open(os.path.join(source, "src/app/language_bridge.cpp")) as f:
        variables = re.findall(r'\{"([a-z_0-9]+)", SystemVariable::', f.read())
    functions = set()
    app = os.path.join(source, "src/app")
    for n in os.listdir(app):
        if n.endswith("functions.cpp"):
            with open(os.path.join(app, n)) as f:
                functions |= set(re.findall(r'"([A-Za-z_][A-Za-z_0-9]*)"', f.read()))
    with open(os.path.join(source, "src/interpreter/expressions.cpp")) as f:
        functions |= set(re.findall(r'\{"([a-z0-9]+)", \'', f.read()))
    with open(os.path.join(source, "src/interpreter/intrinsics.cpp")) as f:
        functions |= set(re.findall(r'n == "([a-z_0-9]+)"', f.read())) - NOT_FUNCTIONS
    return variables + INTERPRETER_VARIABLES, sorted(functions)


def main():
    quarn, source = sys.argv[1], sys.argv[2]
    words, macros = command_words(source)
    if len(words) < 60 or not macros:
        print(f"FAILED: only {len(words)} command words and {len(macros)} macros found in the sources")
        return 1
    everything = list(dict.fromkeys(words + macros))
    variables, functions = names(source)
    if len(variables) < 60 or len(functions) < 200:
        print(f"FAILED: only {len(variables)} variables and {len(functions)} functions found in the sources")
        return 1
    typed = [n for n in dict.fromkeys(variables + functions) if n not in everything]
    lines = ["help"]
    for w in everything + typed:
        lines += [f"print help-of {w}", f"help {w}"]
    lines += ["quit"]
    env = dict(os.environ, QUARNLIB=os.path.join(source, "lib"))
    run = subprocess.run([quarn], input="\n".join(lines) + "\n", text=True, capture_output=True, env=env,
                         cwd=os.environ.get("TMPDIR", "/tmp"))
    out = run.stdout
    first = out.index("help-of ")
    index, rest = out[:first], out[first:]
    keys = set()
    headings = [l.strip() for l in index.splitlines() if l.startswith("    ") and l.strip() and " - " not in l
                and l.strip() != "Help topics:"]
    failures = [f"heading {h}: {headings.count(h)} times in the index"
                for h in dict.fromkeys(headings) if headings.count(h) > 1]
    for line in index.splitlines():
        if " - " not in line:
            continue
        for k in line.split(" - ")[0].split(","):
            keys.add(k.strip().replace(" ", "_"))
    for w in everything:
        if w not in keys:
            failures.append(f"{w}: not in the help index")
    texts = re.split(r"^ *help-of (\S+)\n", rest, flags=re.M)[1:]
    shown = dict(zip(texts[0::2], texts[1::2]))
    for w in everything:
        text = shown.get(w, "")
        body = [l for l in text.splitlines() if l.strip()]
        if "Help topics:" in text or "No help about" in text or "not up to date" in text or len(body) < 4:
            failures.append(f"{w}: no help text of its own")
            continue
        if not any(re.match(r"\s*(\S+, )*" + re.escape(w) + r"\b", l) for l in body[:12]):
            failures.append(f"{w}: no usage line that begins with the word")
        if not re.search(r"^\s*Examples?\b", text, re.M):
            failures.append(f"{w}: no example")
    for w in typed:
        text = shown.get(w, "")
        if "No help about" in text or len([l for l in text.splitlines() if l.strip()]) < 2:
            failures.append(f"{w}: no help")
    for f in failures:
        print("FAILED:", f)
    print(f"{len(words)} command words, {len(macros)} macros, {len(variables)} variables, "
          f"{len(functions)} functions, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
