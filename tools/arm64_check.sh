#!/usr/bin/env bash
# The same game on a phone's processor: the game cross-built for arm64 with Debian's multiarch
# packages (in build-arm64/) and played under qemu. The recorded playthrough must give the kept
# digests (tests/game/replay.digest), and the soak from the test command's seed the summary of
# the x86-64 build's soak, its state digest included. Its build is also the test command's Release
# build with warnings as errors: every unit, the tests' and the benchmarks' too, as GCC 12 at -O3
# warns where the asan build's -O0 does not (about two minutes more on two cores).
#   tools/arm64_check.sh [--all] [x86-64 build folder with bench/soak, default build-test]
# --all runs every test under qemu, not only the replay (the window tests want a DISPLAY, as
# ./test.sh gives them).
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
if [ "${1:-}" = --all ]; then
    all=1
    shift
fi
x86=${1:-build-test}
source tools/arm64_setup.sh

# Debian's toolchain file for the cross-compilers reads the target from these two.
export DEB_HOST_ARCH=arm64 DEB_HOST_GNU_TYPE=aarch64-linux-gnu
dir=build-arm64
if [ ! -f "$dir/build.ninja" ]; then
    # Release: what a phone would run, and the quickest under qemu. -Wno-psabi: GCC notes that
    # arm64's way of passing some pairs changed in GCC 10, which concerns no code of ours.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCANDY_WERROR=ON \
        -DCMAKE_CXX_FLAGS=-Wno-psabi \
        -DCMAKE_TOOLCHAIN_FILE=/etc/dpkg-cross/cmake/CMakeCross.txt \
        -DPKG_CONFIG_EXECUTABLE=/usr/bin/aarch64-linux-gnu-pkg-config \
        -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/qemu-aarch64-static >/dev/null
fi
cmake --build "$dir" -j"$(nproc)"
if [ ! -x "$x86/bench/soak" ]; then
    echo "arm64 check: $x86/bench/soak is missing; build it first (cmake --build $x86 --target soak)" >&2
    exit 1
fi

# The two soaks side by side while the replay's quarters run (qemu runs one program a core).
seed=${CANDY_SOAK_SEED:-20}
soak=(--seed "$seed" --playthroughs 5 --minutes 5)
# Every line but the memory, whose peak is each build's own.
summary() { grep -v '^soak: seed' | sed 's/, peak memory .*//'; }
"$x86/bench/soak" "${soak[@]}" >"$dir/soak-x86.txt" &
x86_pid=$!
qemu-aarch64-static "$dir/bench/soak" "${soak[@]}" >"$dir/soak-arm64.txt" &
arm_pid=$!
if [ $all = 1 ]; then
    ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure
else
    ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure -R '^Quarters/Replay\.'
fi
failed=0
wait $x86_pid || failed=1
wait $arm_pid || failed=1
if [ $failed = 1 ]; then
    echo "arm64 check: a soak failed:" >&2
    cat "$dir/soak-x86.txt" "$dir/soak-arm64.txt" >&2
    exit 1
fi
if ! diff <(summary <"$dir/soak-x86.txt") <(summary <"$dir/soak-arm64.txt") >"$dir/soak.diff"; then
    echo "arm64 check: the soak (seed $seed) plays another game on arm64 than on x86-64:" >&2
    cat "$dir/soak.diff" >&2
    echo "arm64 check: bench/soak ${soak[*]} --trace FILE on both shows the first frame that parts" >&2
    exit 1
fi
echo "arm64 check: the soak (seed $seed) plays the same game on arm64 as on x86-64:"
summary <"$dir/soak-arm64.txt"
