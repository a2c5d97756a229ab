#!/usr/bin/env bash
# The game built without ads (-DCANDY_ADS=OFF) and played through headless: the recorded
# playthrough (bench/playthrough), splash to a candy eaten and home again, with no ad network
# installed, no banner, no full-screen ad and no gift box on the main page, and the scenes as
# complete as ever. It is built as a phone takes it, too: everything in one library
# (-DCANDY_ONE_LIBRARY=ON, SDL linked in, no module opened), which paints the kept candy.
# Unoptimised, the cheapest build: about 50 s on two cores, the play itself under a second.
#   tools/no_ads_check.sh [build folder]   (default build-noads)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-noads}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCANDY_ADS=OFF -DCANDY_ONE_LIBRARY=ON \
    -DCANDY_WERROR=ON >/dev/null
cmake --build "$dir" --target candy -j"$(nproc)" >/dev/null
candy=$dir/src/app/candy
if ! readelf -d "$candy" | grep -q 'Shared library: \[libcandy.so\]'; then
    echo "no-ads check: $candy does not start the one library libcandy.so" >&2
    exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$candy" --check-scenes >/dev/null
if ! "$candy" --headless --frames 4800 --data-dir "$out/data" --input bench/playthrough/script.json \
    --dump "$out/dump.json" --log "$out/log.txt" >/dev/null 2>"$out/stderr.txt"; then
    cat "$out/stderr.txt" >&2
    exit 1
fi
# The parents' corner's words on the ads: that there are none.
cat >"$out/corner.json" <<JSON
[{"at": 4.0, "tap": [64, 70], "screen": true}, {"at": 4.5, "gate": "answer"},
 {"at": 6.0, "tap": [360, 704], "screen": true}, {"at": 6.5, "dump": "$out/corner-dump.json"}]
JSON
"$candy" --headless --seconds 7 --data-dir "$out/corner-data" --input "$out/corner.json" \
    >/dev/null 2>&1
if "$candy" --headless --frames 1 --data-dir "$out/data" --ads bench/playthrough/ads.json \
    >/dev/null 2>"$out/refused.txt"; then
    echo "no-ads check: --ads was taken by a build without ads" >&2
    exit 1
fi
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
dump = json.load(open(f"{out}/dump.json"))
log = open(f"{out}/log.txt").read().splitlines()
objects = {o["path"]: o for o in dump["objects"]}
problems = []
if dump["scene"] != "mainpage":
    problems.append(f"the play ends in {dump['scene']}, not back on the main page")
if len(dump["shelf"]["pictures"]) != 1:
    problems.append(f"the shelf holds {dump['shelf']['pictures']}, not the one candy made")
if "ads" in dump:
    problems.append("the dump has an ads section: an ad network is installed")
if objects.get("rewarded", {}).get("active", True):
    problems.append("the gift box (rewarded) is on the main page")
for line in log:
    if line.startswith(("scene error", "error in", "cannot load scene", "ad request", "Handle")):
        problems.append("log: " + line)
corner = {o["name"]: o for o in json.load(open(f"{out}/corner-dump.json"))["objects"]}
words = " ".join(c.get("text", "") for o in corner.values() if o["name"].startswith("line")
                 for c in o["components"])
if "shows no ads" not in words:
    problems.append("the parents' corner's words on the ads do not say there are none")
if problems:
    sys.exit("no-ads check:\n  " + "\n  ".join(problems))
print(f"no-ads check: played through to frame {dump['frame']}, home with "
      f"{dump['shelf']['pictures'][0]}; no ads, no gift box")
PY
