#!/usr/bin/env bash
# The recorded playthrough (bench/playthrough) replayed by the web build's toolchain under node:
# the page's own game libraries, compared frame by frame with the digests the native replay test
# keeps (tests/game/replay.digest). It builds in a web build folder that tools/web_build.sh has
# configured, and needs only the replay's two files more than the page does.
#   tools/node_replay.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
dir=${1:-build-web}
if [ ! -f "$dir/build.ninja" ]; then
    echo "node replay: $dir is not configured; run tools/web_build.sh $dir first" >&2
    exit 1
fi
cmake --build "$dir" --target candy_replay_node -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
# Digesting every frame is most of the play: on a machine with cores to spare the halves run
# side by side, each taking up the kept chain where the other's part ends.
parts=$(( $(nproc) < 2 ? 1 : 2 ))
pids=()
for (( k = 0; k < parts; ++k )); do
    node "$dir/tests/replay/candy_replay_node.js" "$k" "$parts" &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
