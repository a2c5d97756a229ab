#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) over the platform's core modules and the app: the
# runtime, layout, input, engine, tween, settings, system and album, and the game's assembly and
# program. About 35 s on two cores. The command line's unit is left out: the parser's header
# alone would take clang-tidy 15 s. It reads the compile commands of a build of its own
# (build-tidy, configured without the shared precompiled header, which only g++ can read).
#   tools/tidy.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
cmake -S . -B build-tidy -G Ninja -DCANDY_PCH=OFF -DCANDY_TESTS=OFF -DCANDY_BENCH=OFF >/dev/null
# The generated sources the scope includes (none today) would be built here first.
out=$(run-clang-tidy-14 -p build-tidy -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
    'src/platform/(layout|input|engine|runtime|tween|store|system|album)/.*\.cpp$' \
    'src/app/(?!command_line\.cpp).*\.cpp$' 2>&1) || { echo "$out" | grep -E "warning:|error:" | sort -u; echo "tidy: failed"; exit 1; }
echo "tidy: clean"
