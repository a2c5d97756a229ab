#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over every unit under src/ and every header they include
# from there: the native build's units from a build folder of its own (build-tidy), and the web
# build's own (the page's backend and program) from another (build-tidy-web) with Emscripten's
# headers, when em++ is installed. The test command's budget for it is three minutes on two cores.
#   tools/tidy.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
args=(-j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option)
failed=0
tidy() {  # build folder, extra arguments..., then the regular expression of the units
    local dir=$1; shift
    local out
    out=$(run-clang-tidy-14 -p "$dir" "${args[@]}" "$@" 2>&1) ||
        { echo "$out" | grep -E "warning:|error:" | sort -u; failed=1; }
}
cmake -S . -B build-tidy -G Ninja -DCANDY_TESTS=OFF -DCANDY_BENCH=OFF >/dev/null
# The units of the source tree, not those the build writes (the built-in catalogues).
tidy build-tidy "^$PWD/src/.*\.cpp$"
web='src/(app/web_main|platform/backend/web/.*)\.cpp$'
if command -v em++ >/dev/null; then
    out=$(NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-tidy-web -G Ninja \
        -DCANDY_WEB=ON -DCMAKE_BUILD_TYPE=Release 2>&1) || { echo "$out"; exit 1; }
    # What em++ adds to a compile (the target, the sysroot and its headers), less its code
    # generator's settings. Without the check of statics begun in headers: the page runs on one
    # thread, so its statics are built without a guard and none is ever begun by two at once.
    web_args=(-checks=-bugprone-dynamic-static-initializers)
    for a in $(em++ --cflags); do
        case $a in
            -mllvm | -combiner-* | -enable-emscripten-* | -disable-lsr) ;;
            *) web_args+=("-extra-arg=$a") ;;
        esac
    done
    tidy build-tidy-web "${web_args[@]}" "$web"
else
    echo "tidy: em++ is not installed; the web build's own units are left out"
fi
if [ "$failed" = 1 ]; then
    echo "tidy: failed"
    exit 1
fi
echo "tidy: clean"
