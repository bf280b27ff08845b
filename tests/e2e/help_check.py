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

The options of the usage lines are options of the command: for every
[name=value] and every flag word of a usage line of a program command
(lines "  command action [name=...] [word|word]" of the help texts), the
command given that option and a name it does not know, "zzzq", must
refuse zzzq, not the option. Commands that stop before they read their
options (no plot open, no restraints of the kind) do not count; at least
150 options must be checked. A bracketed option may be left out: the
usage line without its bracketed items must not be refused for a missing
bracketed option, nor for the default of one.

usage: help_check.py QUARN SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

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


# Words of usage lines that stand for values, not for option words.
PLACEHOLDERS = {"kind", "file", "name", "text", "pattern", "selection", "range", "op", "action", "options",
                "group", "expr", "x", "y", "a", "b", "res", "atom", "var"}
# Usage lines that the program does not take as they stand: help topic and
# command line -> what happens (left to the topics' own authors).
KNOWN = {
}
# A molecule, restraints and a bundle, so that most actions come to their
# options.
OPTION_PRELUDE = ["read seq demo info=none", "read upl demo info=none", "read aco demo info=none",
                  "do i 1 3", "  randomize seed=$i info=none", "  write pdb start$i info=none",
                  "  append pdb start$i info=none", "end do", "randomize seed=1 info=none", "erract := NULL"]


def usage_options(source, commands):
    """(help topic, option, command line) for the options of the usage lines
    of the help texts whose first word is a program command: the words
    outside the brackets (action words, required name=value) with the one
    option at its place among them. File kinds of read and write are left
    out (their options are read after the file is opened); so is a line
    with a placeholder or a choice of actions outside the brackets, which is
    no command as it stands."""
    found, bare = [], []
    hdir = os.path.join(source, "lib/help/quarn")
    for topic in sorted(os.listdir(hdir)):
        with open(os.path.join(hdir, topic)) as f:
            lines = f.read().split("\n")[1:]
        usage = []
        for line in lines:
            m = re.match(r"^  ([a-z]+) .*\[", line)
            if m and m.group(1) in commands and m.group(1) not in ("read", "write", "append"):
                usage.append(line)
            elif usage and usage[-1] is not None and re.match(r"^\s{4,}\[", line):
                usage[-1] += " " + line.strip()
            elif usage and usage[-1] is not None:
                usage.append(None)
        for line in filter(None, usage):
            parts = re.findall(r"\[[^\]]*\]|[^\s\[]+", line)
            words = [w for w in parts if not w.startswith("[")]
            if any(w in PLACEHOLDERS or not re.match(r"^[A-Za-z_]+(=[A-Za-z_0-9.]+)?$", w) for w in words):
                continue
            optional = {a.split("=")[0] for item in parts if item.startswith("[") for a in item[1:-1].split()
                        if re.match(r"^[a-z_][a-z_0-9]*=", a)}
            if optional:
                bare.append((topic, ",".join(sorted(optional)), " ".join(words)))
            for k, item in enumerate(parts):
                if not item.startswith("["):
                    continue
                before = " ".join(w for w in parts[:k] if not w.startswith("["))
                after = " ".join(w for w in parts[k + 1:] if not w.startswith("["))
                for alternative in item[1:-1].split():
                    if "=" in alternative:
                        name = alternative.split("=")[0]
                        if re.match(r"^[a-z_][a-z_0-9]*$", name):
                            found.append((topic, name, f"{before} {name}=1 {after} zzzq=1"))
                    else:
                        for w in alternative.split("|"):
                            if re.match(r"^[a-z_]+$", w) and w not in PLACEHOLDERS:
                                found.append((topic, w, f"{before} {w} {after} zzzq"))
    return [(t, o, " ".join(l.split())) for t, o, l in found], list(dict.fromkeys(bare))


def option_failures(quarn, source, commands):
    tests, bare = usage_options(source, commands)
    lines = list(OPTION_PRELUDE)
    for topic, option, line in tests:
        lines += [f'print "option-of {topic}|{option}|{line}"', line]
    for topic, optional, line in bare:
        lines += [f'print "bare-of {topic}|{optional}|{line}"', line]
    work = tempfile.mkdtemp(dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        for n in ("demo.seq", "demo.upl", "demo.aco"):
            shutil.copy(os.path.join(source, "demo", n), work)
        with open(os.path.join(work, "options.qrn"), "w") as f:
            f.write("\n".join(lines) + "\n")
        env = dict(os.environ, QUARNLIB=os.path.join(source, "lib"))
        run = subprocess.run([quarn], input="options\nquit\n", text=True, capture_output=True, env=env,
                             cwd=work, timeout=300)
    finally:
        shutil.rmtree(work)
    failures, checked = [], 0
    for block in re.split(r"^ *bare-of ", run.stdout, flags=re.M)[1:]:
        head, _, out = block.partition("\n")
        topic, optional, line = head.split("|", 2)
        out = re.split(r"^ *(option|bare)-of ", out, flags=re.M)[0]
        errors = [l for l in out.splitlines() if "*** ERROR" in l]
        m = re.search(r'(Missing parameter|Illegal value "[^"]*" for parameter) "([a-z_0-9]+)"', errors[0] if errors else "")
        if m and m.group(2) in optional.split(","):
            failures.append(f"help {topic}: {line}: {errors[0].strip()} (the usage line shows it in brackets)")
    options_part = re.split(r"^ *bare-of ", run.stdout, flags=re.M)[0]
    for block in re.split(r"^ *option-of ", options_part, flags=re.M)[1:]:
        head, _, out = block.partition("\n")
        topic, option, line = head.split("|", 2)
        errors = [l for l in out.splitlines() if "*** ERROR" in l]
        first = errors[0] if errors else ""
        o = re.escape(option)
        # A flag the command does not know is taken as a value or left over.
        if (topic, line) in KNOWN:
            continue
        if re.search(rf'(Unknown|Ambiguous) parameter name "{o}"|Illegal parameter "{o}(=1)?"|'
                     rf'Illegal value "{o}" for parameter', first):
            failures.append(f"help {topic}: {line}: {first.strip()}")
        elif "zzzq" in first:
            checked += 1
    if checked < 150:
        failures.append(f"only {checked} of {len(tests)} usage-line options checked")
    return failures, checked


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
    with open(os.path.join(source, "src/app/quarn_main.cpp")) as f:
        text = f.read()
    table = text[text.index("Command table[kCommands] = {"):]
    program = set(re.findall(r'\{"([a-z]+)",', table[: table.index("};")])) | {"plot"}
    more, checked = option_failures(quarn, source, program)
    failures += more
    for f in failures:
        print("FAILED:", f)
    print(f"{len(words)} command words, {len(macros)} macros, {len(variables)} variables, "
          f"{len(functions)} functions, {checked} usage-line options, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
