#!/usr/bin/env bash
# The catalogues as the test command holds them: po/candy.pot what the sources say, and every
# po/*.po passing msgfmt --check (its formats, its header) with every text translated and none
# left fuzzy, so no grown-up meets an English line in the middle of their language.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/po/update.sh --check
status=0
for po in po/*.po; do
    if ! msgcmp --use-untranslated "$po" po/candy.pot; then
        echo "po: $po lacks texts of po/candy.pot: run tools/po/update.sh" >&2
        status=1
    fi
    stats=$(LC_ALL=C msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1) || {
        echo "$stats" >&2
        status=1
        continue
    }
    if [[ "$stats" == *untranslated* || "$stats" == *fuzzy* ]]; then
        echo "po: $po: $stats" >&2
        status=1
    fi
done
exit $status
