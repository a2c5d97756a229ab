#!/usr/bin/env python3
"""CHANGELOG.md's releases as AppStream <release> elements, newest first, for the metadata.

A release is a heading "## [1.0.0] - 2027-01-04" ("## [Unreleased]" and what it lists are
left out). What follows it, up to the next heading of that level, is its description: a "### Added" or the like becomes a paragraph, "- " items a
list (an item goes on over the lines indented under it), any other text a paragraph. Inline
code loses its backticks and a link keeps its words.

    releases.py CHANGELOG.md    prints the elements; a heading it cannot read stops it
"""
import re
import sys
from xml.sax.saxutils import escape

RELEASE = re.compile(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d{2}-\d{2})$")
LINK = re.compile(r"\[([^\]]+)\]\([^)]*\)")


def plain(text):
    return escape(LINK.sub(r"\1", text).replace("`", ""))


def read(path):
    """[(version, date, blocks)], a block being ("p", [text]) or ("ul", [text, ...])."""
    releases = []
    blocks = None  # the current release's, None before the first
    open_text = None  # the paragraph or item that a following line goes on with
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line == "## [Unreleased]":
                blocks = None  # not a release yet: what it lists waits for one
                continue
            if line.startswith("## "):
                m = RELEASE.match(line)
                if not m:
                    sys.exit(f"{path}:{number}: a release's heading is "
                             f"\"## [MAJOR.MINOR.PATCH] - YYYY-MM-DD\", not \"{line}\"")
                blocks = []
                releases.append((m[1], m[2], blocks))
                open_text = None
            elif blocks is None:
                continue
            elif not line.strip():
                open_text = None
            elif line.startswith("### "):
                blocks.append(("p", [line[4:].strip()]))
                open_text = None
            elif line.startswith("- "):
                if not blocks or blocks[-1][0] != "ul":
                    blocks.append(("ul", []))
                blocks[-1][1].append(line[2:].strip())
                open_text = blocks[-1][1]
            elif open_text is not None:
                open_text[-1] += " " + line.strip()
            else:
                blocks.append(("p", [line.strip()]))
                open_text = blocks[-1][1]
    if not releases:
        sys.exit(f"{path}: no release heading (\"## [MAJOR.MINOR.PATCH] - YYYY-MM-DD\")")
    return releases


def main():
    for version, date, blocks in read(sys.argv[1]):
        print(f'    <release version="{version}" date="{date}">')
        print("      <description>")
        for kind, texts in blocks:
            if kind == "p":
                print(f"        <p>{plain(texts[0])}</p>")
            else:
                print("        <ul>")
                for item in texts:
                    print(f"          <li>{plain(item)}</li>")
                print("        </ul>")
        print("      </description>")
        print("    </release>")


if __name__ == "__main__":
    main()
