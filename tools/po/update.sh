#!/usr/bin/env bash
# Makes po/candy.pot from the sources (xgettext over the C++ and the page's texts, with the words
# of the scenes and the corner's pages, tools/po/scene_words.py), then brings each po/*.po up to
# it (msgmerge): a new text arrives untranslated, a changed one fuzzy, for a translator to see.
#   tools/po/update.sh          # write them
#   tools/po/update.sh --check  # only say whether po/candy.pot is up to date (the test command)
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 tools/po/scene_words.py assets "$tmp/scene_words.pot"
# tr and tr_in (platform/text/words.hpp) ask for a translation, N_ marks a text kept for later;
# behind_gate and the gate's ask take what follows the gate, in English, and show it translated.
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' | sort)
xgettext --from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS: --sort-by-file \
    --add-location=file \
    --keyword= --keyword=tr --keyword=tr_in:1c,2 --keyword=N_ --keyword=NC_:1c,2 --keyword=behind_gate:2 \
    --keyword=ask:2 --flag=format:1:c-format \
    --package-name=candy --msgid-bugs-address="the game's maintainers" --output="$tmp/code.pot" "${sources[@]}"
# The web page's own words (its title, description, manifest).
xgettext --from-code=UTF-8 --language=JavaScript --add-comments=TRANSLATORS: --add-location=file \
    --keyword= --keyword=_ --package-name=candy --msgid-bugs-address="the game's maintainers" \
    --output="$tmp/page.pot" src/platform/backend/web/page_words.js
msgcat --use-first --add-location=file --output-file="$tmp/candy.pot" "$tmp/code.pot" \
    "$tmp/page.pot" "$tmp/scene_words.pot"
# No date and no line numbers in it, so the file changes only when a text does; our own words
# over the template's.
sed -i -e '/^"POT-Creation-Date:/d' -e '1,4d' "$tmp/candy.pot"
sed -i '1i # The words the candy game shows a grown-up, in English: made by tools/po/update.sh from\n# the sources, the scenes and the parents'"'"' corner'"'"'s pages. Not to be edited by hand.' "$tmp/candy.pot"
if [ "${1:-}" = --check ]; then
    if ! diff -u po/candy.pot "$tmp/candy.pot"; then
        echo "po: po/candy.pot is not what the sources say: run tools/po/update.sh" >&2
        exit 1
    fi
    exit 0
fi
cp "$tmp/candy.pot" po/candy.pot
shopt -s nullglob
for po in po/*.po; do
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --add-location=file "$po" po/candy.pot
    # A text gone from the game goes from its catalogues too.
    msgattrib --no-obsolete --add-location=file --output-file="$po" "$po"
done
