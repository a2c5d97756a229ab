#!/usr/bin/env bash
# window_cpu.sh CANDY [SCENE] [SECONDS]: the window's CPU on a scene standing still, under the
# X display in $DISPLAY (an Xvfb of its own when there is none). The game starts at SCENE
# (default mainpage), is left 3 s to settle, then its CPU time is read from the process table
# over SECONDS (default 5) of wall time.
# Prints "cpu_percent=<percent of one core>".
set -euo pipefail
candy=${1:?usage: window_cpu.sh CANDY [SCENE] [SECONDS]}
scene=${2:-mainpage}
seconds=${3:-5}
work=$(mktemp -d)
cleanup() {
    [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    display=:$((200 + RANDOM % 500))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
"$candy" --scene "$scene" --data-dir "$work" --log "$work/log.txt" >/dev/null 2>&1 &
game_pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((s1 - s0))" \
    'BEGIN { printf "cpu_percent=%.1f\n", 100 * (t / hz) / (ns / 1e9) }'
