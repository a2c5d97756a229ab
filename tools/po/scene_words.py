#!/usr/bin/env python3
"""The grown-ups' words outside the C++ sources, as a .pot that xgettext reads with them:
every UIText of a scene marked "words" (its text is the msgid), and each paragraph of the
texts a page of the parents' corner shows (assets/texts/*.txt). A licence is the licence's own
words and stays as written: the files of LICENCES are not offered for translation.

    scene_words.py ASSETS_DIR OUT.pot
"""
import json
import pathlib
import sys

LICENCES = {"font_licence.txt"}


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def scene_texts(path, rel):
    found = []

    def walk(obj, where):
        for c in obj.get("components", []):
            if c.get("type") == "UIText" and c.get("words") and c.get("text"):
                found.append((c["text"], f"{rel}:{where}/{obj['name']}", c.get("comment")))
        for child in obj.get("children", []):
            walk(child, f"{where}/{obj['name']}")

    scene = json.loads(path.read_text(encoding="utf-8"))
    for o in scene.get("objects", []):
        walk(o, "")
    return found


def paragraphs(path, rel):
    out, current = [], []
    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        if line.strip():
            current.append(line.strip())
        elif current:
            out.append((" ".join(current), rel, None))
            current = []
    return out


def main():
    assets, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    entries = {}
    for path in sorted((assets / "scenes").glob("*.json")):
        for text, ref, comment in scene_texts(path, f"assets/scenes/{path.name}"):
            entries.setdefault(text, ([], comment))[0].append(ref)
    for path in sorted((assets / "texts").glob("*.txt")):
        if path.name in LICENCES:
            continue
        for text, ref, comment in paragraphs(path, f"assets/texts/{path.name}"):
            entries.setdefault(text, ([], comment))[0].append(ref)
    lines = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
    for text, (refs, comment) in entries.items():
        if comment:
            lines.append(f"#. {comment}")
        # A reference holds no spaces: xgettext reads one as the end of it.
        lines.append("#: " + " ".join(r.replace(" ", "_") for r in refs))
        lines += [f"msgid {quote(text)}", 'msgstr ""', ""]
    out.write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
