#!/usr/bin/env bash
# Compiles every game and platform source outside the SDL backend with Debian's Emscripten,
# so the web build stays possible. Fails when one does not compile.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
if ! command -v em++ >/dev/null; then
    echo "web check: em++ not found (package emscripten)" >&2
    exit 1
fi
# Emscripten's libc breaks when /usr/include is on the path: give it nlohmann alone.
inc=$(mktemp -d)
trap 'rm -rf "$inc"' EXIT
ln -s /usr/include/nlohmann "$inc/nlohmann"
export inc
mapfile -t files < <(find src -name '*.cpp' -not -path 'src/platform/backend/sdl/*' | sort)
check() {
    em++ -std=c++20 -fsyntax-only -fexceptions -Wall -Wextra -Werror -Wno-missing-field-initializers \
        -Isrc -I"$inc" -DCANDY_ASSETS_DIR='"/assets"' \
        -DCANDY_STORE_LINK='""' -DCANDY_DEVELOPER_LINK='""' -DCANDY_PRIVACY_LINK='""' "$1" 2>&1 ||
        { echo "web check: $1 does not compile for the web" >&2; return 1; }
}
export -f check
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check "$@"' _ {}
echo "web check: ${#files[@]} sources compile with em++"
