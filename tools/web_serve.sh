#!/usr/bin/env bash
# Builds the web version and serves it on http://127.0.0.1:8080/ (another port: PORT=...).
set -euo pipefail
cd "$(dirname "$0")/.."
candy_extra_packages=(emscripten node-acorn binaryen)
source tools/setup.sh
tools/web_build.sh build-web
port=${PORT:-8080}
echo "web: open http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/src/app/web
