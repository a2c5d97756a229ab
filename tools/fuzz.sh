#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang-14 and runs each for SECONDS from its seed
# corpus (fuzz/corpus/<target>); what a run finds beyond the seeds stays in build-fuzz/corpus/.
#   tools/fuzz.sh SECONDS [TARGET...]     e.g. tools/fuzz.sh 600, or tools/fuzz.sh 60 settings
# CANDY_FUZZ_JOBS=N runs N targets side by side (default 2). A crash stops with its input
# kept as build-fuzz/crash-<target>-*; replay it with build-fuzz/fuzz/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene_file input_script settings ads_config sound_recipe svg_art
                                     kept_picture)
jobs=${CANDY_FUZZ_JOBS:-2}
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCANDY_FUZZ=ON >/dev/null
cmake --build "$dir" --target candy_fuzz -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))"
# The settings target writes and flushes a file each run: memory, not a disk, takes that.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
export UBSAN_OPTIONS=print_stacktrace=1
run() {
    local t=$1 dict=()
    case $t in
        svg_art) dict=(-dict=fuzz/svg.dict) ;;
        kept_picture) ;;
        *) dict=(-dict=fuzz/json.dict) ;;
    esac
    mkdir -p "$dir/corpus/$t"
    if "$dir/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=10 -artifact_prefix="$dir/crash-$t-" -print_final_stats=1 \
        "$dir/corpus/$t" "fuzz/corpus/$t" >"$dir/fuzz-$t.log" 2>&1; then
        local runs rate
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz-$t.log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/fuzz-$t.log")
        printf 'fuzz: %-13s %9s runs, %6s a second, no crash\n' "$t" "$runs" "$rate"
    else
        echo "fuzz: $t FAILED (log: $dir/fuzz-$t.log)"
        grep -m5 -E "ERROR|SUMMARY|runtime error|Test unit written" "$dir/fuzz-$t.log" || true
        return 1
    fi
}
failed=0
pids=()
for t in "${targets[@]}"; do
    run "$t" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
