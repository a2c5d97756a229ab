#!/usr/bin/env python3
"""The web page's words in every language, from po/ (plain python, no packages):

    page_words.py PO_DIR PAGE_WORDS_JS MANIFEST PRIVACY_TXT OUT_DIR

writes into OUT_DIR
- page-words.js: `var candyWords = {code: {key: text}}` for every language (English from
  PAGE_WORDS_JS, the others from the catalogues), which the build puts into index.html;
- manifest-CODE.webmanifest: MANIFEST with its name, short name, description and screenshot
  labels in that language (English keeps MANIFEST itself);
- privacy-CODE.txt: the privacy policy's text, paragraph by paragraph, in that language, which
  privacy_page.cmake makes the page privacy-CODE.html of.
A text a catalogue lacks stays English (the test command's po check sees that none does).
"""
import json
import pathlib
import re
import sys

# po/<catalog>.po -> the page's code, as the game's languages (platform/text/languages.cpp).
CODES = {"es": "es", "fr": "fr", "de": "de", "it": "it", "pt_BR": "pt-BR", "nl": "nl",
         "pl": "pl", "tr": "tr", "ru": "ru"}


def read_po(path):
    """msgid -> msgstr of the entries without a context, translated and not fuzzy."""
    out, entry, field, fuzzy = {}, {}, None, False

    def done():
        if entry.get("msgid") and entry.get("msgstr") and "msgctxt" not in entry and not fuzzy:
            out[entry["msgid"]] = entry["msgstr"]

    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        if not line.strip():
            done()
            entry, field, fuzzy = {}, None, False
        elif line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            entry[field] += json.loads(line)
        else:
            field, _, value = line.partition(" ")
            entry[field] = json.loads(value)
    return out


def paragraphs(text):
    out, current = [], []
    for line in text.splitlines() + [""]:
        if line.strip():
            current.append(line.strip())
        elif current:
            out.append(" ".join(current))
            current = []
    return out


def main():
    po_dir, words_js, manifest, privacy, out = map(pathlib.Path, sys.argv[1:6])
    english = {}
    for key, quote, text in re.findall(r"(\w+): _\((['\"])((?:\\.|(?!\2).)*)\2\)",
                                       words_js.read_text(encoding="utf-8")):
        english[key] = json.loads('"' + text.replace("\\'", "'") + '"')
    words = {"en": english}
    base = json.loads(manifest.read_text(encoding="utf-8"))
    policy = paragraphs(privacy.read_text(encoding="utf-8"))
    for catalog, code in CODES.items():
        po = po_dir / f"{catalog}.po"
        if not po.exists():
            continue
        tr = read_po(po)
        words[code] = {k: tr.get(v, v) for k, v in english.items()}
        w = words[code]
        m = json.loads(json.dumps(base))
        m["name"], m["short_name"] = w["name"], w["short_name"]
        m["description"], m["lang"] = w["manifest_description"], code
        for shot in m.get("screenshots", []):
            if "main" in shot["src"]:
                shot["label"] = w["screenshot_main"]
            elif "kitchen" in shot["src"]:
                shot["label"] = w["screenshot_kitchen"]
        (out / f"manifest-{code}.webmanifest").write_text(
            json.dumps(m, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
        (out / f"privacy-{code}.txt").write_text(
            "\n\n".join(tr.get(p, p) for p in policy) + "\n", encoding="utf-8")
    (out / "page-words.js").write_text(
        "var candyWords = " + json.dumps(words, ensure_ascii=False, sort_keys=True) + ";\n",
        encoding="utf-8")


if __name__ == "__main__":
    main()
