#!/usr/bin/env python3
"""The layer check: every #include under src/ against the link graph CMake knows.

A header used header-only builds whatever links its module has (every module sees src/), so
an upward include compiles and links; this check is what refuses it. It reads the graph that
a configure writes (link_graph.json: cmake/link_graph.cmake), one graph a build (the native
one and the web one), and fails on:

- an include of one of our files whose module the including file's module does not link,
  directly or through the modules it links (CMake's own rule: what a library links PUBLIC is
  seen by whoever links it); the one exception is declared in CMake (candy_run_time_link:
  the program and the SDL module it opens at run time);
- an SDL or Emscripten header outside platform/backend/;
- a library's header (JSON, the command line's parser, zlib, SDL) in a module that does not
  link that library;
- a file that no module of any graph given compiles or owns (with --partial: left to the
  other graphs, and counted).

A header belongs to the modules that compile the source of its name beside it, else to every
module defined in its folder.

  tools/layer_check.py [--partial] SRC GRAPH [GRAPH...]
"""

import argparse
import json
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
EXTENSIONS = {".cpp", ".hpp", ".h"}
BACKENDS = "platform/backend/"
# Headers only a backend may include.
DEVICE_HEADER = re.compile(r"^(SDL|emscripten)")
# The libraries' headers, and the targets that give them.
LIBRARIES = [
    (re.compile(r"^nlohmann/"), re.compile(r"^nlohmann_json::nlohmann_json$")),
    (re.compile(r"^CLI/"), re.compile(r"^CLI11::CLI11$")),
    (re.compile(r"^zlib\.h$"), re.compile(r"^PkgConfig::ZLIB$")),
    (re.compile(r"^SDL"), re.compile(r"^SDL2(_image|_mixer|_ttf)?::")),
]
LINK_ONLY = re.compile(r"^\$<LINK_ONLY:[^>]*>$")


class Graph:
    def __init__(self, path):
        self.path = path
        with open(path) as f:
            self.targets = json.load(f)
        self.owners = {}  # file (relative to src/) -> the targets that compile it
        self.in_dir = {}  # folder -> the targets defined there
        for name, t in self.targets.items():
            if t["dir"]:
                self.in_dir.setdefault(t["dir"], []).append(name)
            for s in t["sources"]:
                self.owners.setdefault(s, []).append(name)
        self._views = {}

    def owners_of(self, file):
        if file in self.owners:
            return self.owners[file]
        if Path(file).suffix in (".hpp", ".h"):
            beside = str(Path(file).with_suffix(".cpp"))
            if beside in self.owners:
                return self.owners[beside]
            return self.in_dir.get(str(Path(file).parent), [])
        return []

    def view(self, target):
        """Every target whose headers the files of `target` may include."""
        if target in self._views:
            return self._views[target]
        seen = set()
        stack = [(target, True)]
        while stack:
            name, whole = stack.pop()
            if (name, whole) in seen:
                continue
            seen.add((name, whole))
            t = self.targets.get(name)
            if t is None:
                continue
            # A target's own files see what it links; its users see what it links PUBLIC;
            # a module opened at run time is seen as a link of the program, both ways.
            for link in t["links"] if whole else t["interface_links"]:
                if LINK_ONLY.match(link):
                    continue
                if link.startswith("$<"):
                    raise SystemExit(f"{self.path}: {name} links '{link}', which the layer "
                                     "check cannot read")
                stack.append((link, False))
            for link in t["run_time_links"]:
                stack.append((link, True))
        self._views[target] = {name for name, _ in seen}
        return self._views[target]


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) == "<", m.group(2)


def resolve(src, file, name):
    """The file an include names, relative to src/: beside the includer, else from src/."""
    for base in (os.path.dirname(file), ""):
        candidate = os.path.normpath(os.path.join(base, name))
        if not candidate.startswith("..") and (src / candidate).is_file():
            return candidate
    return None


def either(names):
    return " or ".join(sorted(names))


def check(src, graphs, partial):
    problems = []
    files = sorted(str(p.relative_to(src)) for p in src.rglob("*")
                   if p.suffix in EXTENSIONS and p.is_file())
    unowned = 0
    for file in files:
        owned = [(g, g.owners_of(file)) for g in graphs]
        owned = [(g, o) for g, o in owned if o]
        if not owned:
            if partial:
                unowned += 1
            else:
                problems.append(f"src/{file}: no module of {either(str(g.path) for g in graphs)} "
                                "compiles or owns it")
        for number, angled, name in includes(src / file):
            where = f"src/{file}:{number}"
            if angled:
                if DEVICE_HEADER.match(name) and not file.startswith(BACKENDS):
                    problems.append(f"{where}: includes <{name}>, and SDL's and Emscripten's "
                                    f"headers are for {BACKENDS} only")
                    continue
                library = next((t for h, t in LIBRARIES if h.match(name)), None)
                if library is None:
                    continue  # the standard library and the system's
                for g, owners in owned:
                    for owner in owners:
                        if not any(library.match(v) for v in g.view(owner)):
                            problems.append(f"{where}: includes <{name}>, but {owner} links no "
                                            f"{library.pattern.strip('^$')}")
                continue
            target = resolve(src, file, name)
            if target is None:
                problems.append(f"{where}: includes \"{name}\", which is no file under src/")
                continue
            for g, owners in owned:
                theirs = g.owners_of(target)
                if not theirs:
                    problems.append(f"{where}: includes {target}, which no module of {g.path} "
                                    "owns")
                    continue
                for owner in owners:
                    if owner not in theirs and not set(theirs) & g.view(owner):
                        problems.append(f"{where}: includes {target}, but {owner} does not link "
                                        f"{either(theirs)}")
    return sorted(set(problems)), len(files), unowned


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--partial", action="store_true",
                        help="leave files no graph given owns to another build's graph")
    parser.add_argument("src", type=Path)
    parser.add_argument("graphs", type=Path, nargs="+")
    args = parser.parse_args()
    graphs = [Graph(p) for p in args.graphs]
    problems, files, unowned = check(args.src, graphs, args.partial)
    for p in problems:
        print(p)
    if problems:
        print(f"layers: {len(problems)} include(s) outside the links, of {files} files")
        return 1
    left = f" ({unowned} left to another build's graph)" if unowned else ""
    print(f"layers: {files} files, every include within its module's links{left}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
