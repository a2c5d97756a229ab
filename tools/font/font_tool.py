#!/usr/bin/python3
"""The characters the game's font must draw, and the widths the game lays its texts out by.
Debian's python3, for its fonttools (python3-fonttools; a pyenv's interpreter lacks them).

    font_tool.py unicodes PO_DIR TEXTS_DIR      the characters, as pyftsubset's --unicodes
    font_tool.py subset PYFTSUBSET FONT PO_DIR TEXTS_DIR OUT.ttf
                                                the font cut to them (the page's)
    font_tool.py metrics FONT PO_DIR TEXTS_DIR OUT.cpp
                                                their advance widths, as C++ (text_fit.hpp)

The characters are every letter of the ten languages' alphabets (whole blocks, so a changed
translation needs no new subset: ASCII, Latin-1, Latin Extended-A for Polish and Turkish, basic
Cyrillic for Russian), the punctuation their typography uses, and whatever else a catalogue or
a text of the parents' corner holds. A character the font lacks stops the build, naming it.
"""
import pathlib
import sys

BLOCKS = [
    (0x20, 0x7E),      # ASCII
    (0xA0, 0xFF),      # Latin-1: French, German, Spanish, Italian, Portuguese, Dutch, Turkish
    (0x100, 0x17F),    # Latin Extended-A: Polish (ą ł ż ...), Turkish (ğ ı İ ş)
    (0x400, 0x45F),    # Cyrillic: Russian
    (0x2010, 0x2026),  # dashes, quotes („ “ « » ’), the ellipsis
]


def characters(po_dir, texts_dir):
    chars = set()
    for lo, hi in BLOCKS:
        chars.update(range(lo, hi + 1))
    for path in list(pathlib.Path(po_dir).glob("*.po")) + list(pathlib.Path(texts_dir).glob("*.txt")):
        chars.update(ord(c) for c in path.read_text(encoding="utf-8") if ord(c) >= 0x20)
    return sorted(chars)


def unicodes(po_dir, texts_dir):
    ranges = []
    for c in characters(po_dir, texts_dir):
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ",".join(f"U+{lo:04X}" + (f"-{hi:04X}" if hi > lo else "") for lo, hi in ranges)


def main():
    what = sys.argv[1]
    if what == "unicodes":
        print(unicodes(sys.argv[2], sys.argv[3]))
        return
    if what == "subset":
        import subprocess
        pyftsubset, font, po_dir, texts_dir, out = sys.argv[2:7]
        subprocess.run([pyftsubset, font, "--unicodes=" + unicodes(po_dir, texts_dir),
                        "--layout-features=*", "--output-file=" + out], check=True)
        return
    from fontTools.ttLib import TTFont

    font_path, po_dir, texts_dir, out = sys.argv[2:6]
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    # Unassigned code points of the blocks are no letters of anyone's: only those a font has.
    wanted = characters(po_dir, texts_dir)
    missing = [c for c in wanted if c not in cmap and not any(lo <= c <= hi for lo, hi in BLOCKS)]
    if missing:
        sys.exit(f"{font_path} has no glyph for " + ", ".join(f"U+{c:04X} {chr(c)}" for c in missing))
    lacking_letters = [c for c in wanted if c not in cmap and chr(c).isalpha()]
    if lacking_letters:
        sys.exit(f"{font_path} has no glyph for the letters " +
                 ", ".join(f"U+{c:04X} {chr(c)}" for c in lacking_letters))
    rows = [f"    {{0x{c:04X}, {hmtx[cmap[c]][0]}}}," for c in wanted if c in cmap]
    head, hhea = font["head"], font["hhea"]
    text = f"""// Made by tools/font/font_tool.py from {pathlib.Path(font_path).name}: not to be edited.
#include "platform/render/text_fit.hpp"

namespace candy {{

namespace {{

const FontAdvance kAdvances[] = {{
{chr(10).join(rows)}
}};

}}  // namespace

const FontMetrics& font_metrics()
{{
    static const FontMetrics m{{{head.unitsPerEm}, {hhea.ascent}, {-hhea.descent}, {hhea.lineGap}, kAdvances}};
    return m;
}}

}}  // namespace candy
"""
    pathlib.Path(out).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
