#!/usr/bin/env bash
# Every C++ file the repository tracks against the committed .clang-format; names the files that
# are off it (clang-format-14 -i FILE puts one right).
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$fmt" ]; then
    echo "format: clang-format is not installed; the check is skipped"
    exit 0
fi
off=()
while IFS= read -r f; do
    "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1 || off+=("$f")
done < <(git ls-files '*.cpp' '*.hpp')
if [ ${#off[@]} -gt 0 ]; then
    printf 'format: off the committed .clang-format: %s\n' "${off[@]}"
    exit 1
fi
echo "format: clean"
