#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window (headless when there
# is no display).
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
cmake --preset release >/dev/null
cmake --build build -j"$(nproc)" --target candy
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "play: no display here; running 10 s headless instead (build/src/app/candy --help)"
    exec build/src/app/candy --headless --seconds 10 --log build/candy-log.txt --dump build/candy-dump.json "$@"
fi
exec build/src/app/candy "$@"
