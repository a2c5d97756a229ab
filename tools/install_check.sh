#!/usr/bin/env bash
# The game as a packager installs it: `cmake --install` into a fresh folder; the desktop entry
# and the AppStream metadata validated with the installed icons; the version, the man page and
# the newest release agreeing; no path of the source or build tree in the program or its SDL
# module; and the installed program played from another folder with both trees out of its
# reach. A few seconds; the ctest test installed_tree runs it on the build it belongs to.
#   tools/install_check.sh [build folder, default build-test]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd -P)
build=$(cd "${1:-build-test}" && pwd -P)
fail() {
    echo "install check: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$tmp/" in "$src"/* | "$build"/*) fail "the temporary folder $tmp lies in the trees it hides" ;; esac
prefix=$tmp/usr
# Stripped, as packages are: the debug information names the build's folders by design, and
# stripping leaves every string the program itself uses.
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

# The desktop entry, the icons and the metadata, each by the validator a packager runs.
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ] || fail "not one metainfo file: ${metainfo[*]}"
id=$(basename "${metainfo[0]}" .metainfo.xml)
desktop=$prefix/share/applications/$id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "$desktop: $out"
out=$(appstreamcli validate-tree --no-net --pedantic "$prefix" 2>&1) ||
    fail "appstreamcli validate-tree $prefix: $out"
for icon in scalable/apps/$id.svg 192x192/apps/$id.png 512x512/apps/$id.png; do
    [ -s "$prefix/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

# One version: the project's, as the program, its man page and the newest release say it.
version=$("$prefix/bin/candy" --version)
release=$(grep -m1 -o '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
[ "$version" = "candy $release" ] ||
    fail "candy --version says \"$version\", the newest release in CHANGELOG.md is $release"
man=$prefix/share/man/man6/candy.6
grep -q "^\.TH CANDY \"6\" .*\"$version\"" "$man" || fail "$man is not candy(6) of $version"
grep -q -- '-\\-headless' "$man" || fail "$man does not list the options"

# No folder of the trees compiled in. Paths of source files are left: the sanitizers and the
# asserts of a debug build name the file they stand in (a release build has none).
found=$(strings -a "$prefix/bin/candy" "$prefix/lib/candy/candy_sdl.so" |
    grep -F -e "$src" -e "$build" | grep -Ev '\.(c|cc|cpp|h|hpp)$' || true)
[ -z "$found" ] || fail "paths of the trees in the installed program or module: $found"

# Played with both trees hidden under empty folders (a mount namespace of its own; as another
# user than root, a user namespace), from a folder of its own: it must find its assets and its
# module from where it is installed. A check of the scenes, then five seconds to the main page
# with a screenshot through the module.
hidden() {
    local hide='mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"'
    if unshare -m true 2>/dev/null; then
        unshare -m sh -c "$hide" sh "$build" "$src" "$@"
    elif unshare -rm true 2>/dev/null; then
        unshare -rm sh -c "$hide" sh "$build" "$src" "$@"
    else
        echo "install check: no mount namespace here: the trees stay in reach of the run" >&2
        "$@"
    fi
}
# ThreadSanitizer's suppressions (the tsan preset's) lie in the source tree and would be hidden
# with it: the runs read a copy.
if [[ ${TSAN_OPTIONS:-} =~ suppressions=([^: ]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$tmp/tsan.supp"
    export TSAN_OPTIONS=${TSAN_OPTIONS/"${BASH_REMATCH[1]}"/$tmp/tsan.supp}
fi
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
hidden "$prefix/bin/candy" --check-scenes --data-dir "$tmp/data" >/dev/null ||
    fail "the installed scenes do not check"
hidden "$prefix/bin/candy" --headless --seconds 5 --data-dir "$tmp/data" --log "$tmp/log.txt" \
    --dump "$tmp/dump.json" --screenshot "$tmp/shot.png" 2>"$tmp/stderr.txt" ||
    fail "the installed program did not play: $(tail -5 "$tmp/stderr.txt")"
grep -q '"scene": *"mainpage"' "$tmp/dump.json" || fail "the installed game did not reach the main page"
[ "$(head -c 4 "$tmp/shot.png" | tail -c 3)" = PNG ] || fail "no screenshot from the installed module"
echo "install check: $id $version installed, validated and played with the trees hidden"
