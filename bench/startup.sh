#!/usr/bin/env bash
# startup.sh CANDY [RUNS] [-- ARGS...]: the whole process's wall time from exec to exit of
# `candy --headless --frames 1` (or of the ARGS given after --, e.g. `--headless --frames 1
# --screenshot shot.png`), run RUNS times (default 5) after one warm-up run, in a data folder
# of its own (a screenshot's file name is in it too). Prints "startup_ms=<median>".
# Pin it to one quiet core: taskset -c N startup.sh ...
set -euo pipefail
candy=$(realpath "${1:?usage: startup.sh CANDY [RUNS] [-- ARGS...]}")
runs=${2:-5}
shift $(( $# >= 2 ? 2 : 1 ))
[ "${1:-}" = "--" ] && shift
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--headless --frames 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
times=()
for i in $(seq 0 "$runs"); do
    t0=$(date +%s%N)
    "$candy" --data-dir "$work/data" "${args[@]}" >/dev/null 2>&1
    t1=$(date +%s%N)
    [ "$i" -gt 0 ] && times+=($(( (t1 - t0) / 1000 )))
done
printf '%s\n' "${times[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                              printf "startup_ms=%.1f\n", m / 1000 }'
