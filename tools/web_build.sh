#!/usr/bin/env bash
# Builds the game for the web with Debian's Emscripten into build-web/src/app/web/ (the page,
# candy.js, candy.wasm, candy.data). Every source outside the SDL backend is compiled, so this
# is also the check that the web build stays possible: it fails when one does not compile.
#   tools/web_build.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
if ! command -v em++ >/dev/null; then
    echo "web build: em++ not found (package emscripten)" >&2
    exit 1
fi
dir=${1:-build-web}
# A folder once configured without emcmake keeps this machine's own compiler whatever emcmake
# says after: it is configured afresh.
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ] && grep -q '^CMAKE_CXX_COMPILER:' "$cache" &&
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*em++$' "$cache"; then
    echo "web build: $dir was configured for this machine's compiler, not Emscripten's; configuring it afresh" >&2
    rm -rf "$cache" "$dir/CMakeFiles"
fi
emcmake cmake --preset web -B "$dir" >/dev/null
cmake --build "$dir" --target candy_web -j"$(nproc)"
out="$dir/src/app/web"
echo "web build: $out"
for f in candy.wasm candy.js candy.data; do
    printf '  %-11s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$out/$f")" "$(gzip -9c "$out/$f" | wc -c)"
done
