"""Prints the variables that the listing after a command (show > file)
holds and the one before it did not, in the order of the listing."""
import re
import sys


def names(path):
    out = []
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*(\S+)\s+=", line)
            if m:
                out.append(m.group(1))
    return out


before = set(names(sys.argv[1]))
new = [n for n in names(sys.argv[2]) if n not in before]
print("%s: %s" % (sys.argv[3], " ".join(new) if new else "none"))
