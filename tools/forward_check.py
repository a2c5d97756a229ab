#!/usr/bin/env python3
"""The forward headers' check: every name a module's fwd.hpp declares is a type a header of
that folder defines, as the same kind (class or struct).

A forward declaration of a name that is gone still builds (a rename leaves it behind, naming
nothing), and one of the wrong kind builds too; this check is what refuses both.

  tools/forward_check.py SRC
"""

import re
import sys
from pathlib import Path

DECLARED = re.compile(r"^\s*(class|struct)\s+(\w+)\s*;", re.M)
COMMENT = re.compile(r"//[^\n]*")


def defined(folder):
    """The types the folder's own headers define: name -> kind."""
    types = {}
    for header in sorted(folder.glob("*.hpp")):
        if header.name == "fwd.hpp":
            continue
        text = COMMENT.sub("", header.read_text())
        for m in re.finditer(r"\b(class|struct)\s+(\w+)(\s+final)?\s*(:[^;{]*)?\{", text):
            types.setdefault(m.group(2), m.group(1))
    return types


def check(src):
    problems = []
    headers = sorted(src.rglob("fwd.hpp"))
    for fwd in headers:
        types = defined(fwd.parent)
        text = fwd.read_text()
        for m in DECLARED.finditer(COMMENT.sub("", text)):
            kind, name = m.group(1), m.group(2)
            line = text.count("\n", 0, m.start(2)) + 1
            where = f"{fwd.relative_to(src)}:{line}"
            if name not in types:
                problems.append(f"{where}: {kind} {name} is no type of {fwd.parent.relative_to(src)}/")
            elif types[name] != kind:
                problems.append(f"{where}: {name} is declared a {kind} but defined a {types[name]}")
    return problems, len(headers)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    problems, count = check(Path(sys.argv[1]))
    for p in problems:
        print(p)
    if problems:
        print(f"forward headers: {len(problems)} name(s) their module does not define")
        return 1
    print(f"forward headers: {count}, every name a type of its module")
    return 0


if __name__ == "__main__":
    sys.exit(main())
