#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test (the window tests under Xvfb), plays the game cross-built for arm64 under qemu,
# builds the web version and plays it in Chromium, then in each engine a phone's browser has:
# Chromium, Gecko (Firefox) and WebKit (WebKitGTK).
set -euo pipefail
cd "$(dirname "$0")"
candy_extra_packages=(emscripten node-acorn binaryen chromium)
# The other two engines and their drivers: about 110 MiB to download, 10 s to install.
candy_extra_packages+=(firefox-esr webkit2gtk-driver)
# The fuzz targets: clang-14 (Emscripten's compiler too) and its libFuzzer runtime; clang-tidy and
# clang-format for the checks of the code itself.
candy_extra_packages+=(clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14)
# The browser test runs on Node with playwright-core from npm.
command -v npm >/dev/null || candy_extra_packages+=(npm)
# The time each step ends at, so a slow machine's log shows where its minutes go.
started=$SECONDS
took() { echo "test: $1 done at $(( SECONDS - started )) s"; }
source tools/setup.sh
took "the packages"
# Every C++ file against the committed .clang-format (a second or two).
tools/format_check.sh
# The asan preset (CMakePresets.json): ASan and UBSan, warnings as errors, line tables only (all a
# sanitizer report needs, and a fresh build on two cores is faster with them).
cmake --preset asan >/dev/null
cmake --build build-test -j"$(nproc)"
took "the native build"
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:99
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X99 ] && break; sleep 0.1; done
fi
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --preset asan -j"$(nproc)"
build-test/src/app/candy --check-scenes
took "the native tests"
# The game built without ads (-DCANDY_ADS=OFF, unoptimised) and played through headless: about
# 50 s on two cores.
tools/no_ads_check.sh build-noads
took "the no-ads build"
# clang-tidy's bug, performance and naming checks over every unit under src/, the web build's
# own too (tools/tidy.sh: a budget of three minutes on two cores, configure included).
if command -v run-clang-tidy-14 >/dev/null; then
    tools/tidy.sh "$(nproc)"
else
    echo "test: clang-tidy-14 is not installed; the tidy checks are skipped"
fi
took "tidy"
# The whole game played at random under the sanitizers (bench/soak): every scene in turn, on
# fourteen shapes of screen with and without insets, with fingers (two at once too) and a mouse,
# and what must always hold checked after every frame. A fixed budget of 30 s of CPU (about 35 s
# on two cores); the seed is printed, CANDY_SOAK_SEED=N varies it and CANDY_SOAK_CPU=S plays longer.
build-test/bench/soak --seed "${CANDY_SOAK_SEED:-20}" --cpu-seconds "${CANDY_SOAK_CPU:-30}"
took "the soak"
# The same game on a phone's processor: the game cross-built for arm64 and played under qemu,
# the recorded playthrough against the kept digests and a soak of five playthroughs against the
# x86-64 build's; its build, Release with warnings as errors, builds every unit, the tests' too
# (about three minutes on two cores; its packages, the first time, about one more).
# CANDY_ARM64=0 ./test.sh leaves it out, the Release build with it.
if [ "${CANDY_ARM64:-1}" = 1 ]; then
    tools/arm64_check.sh build-test
else
    echo "test: the arm64 check is skipped (CANDY_ARM64=0)"
fi
took "the arm64 check"
# Every reader of outside input under libFuzzer, three seconds each from its seed corpus: about
# 50 s to build and 10 s to run on two cores.
if command -v clang++-14 >/dev/null && compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    tools/fuzz.sh 3
else
    echo "test: clang-14's libFuzzer is not installed; the fuzz targets are skipped"
fi
took "fuzzing"
tools/web_build.sh build-web
took "the web build"
# Every include under src/ against the link graphs of the three builds (tools/layer_check.py, a
# fraction of a second; ctest's layer_check runs the native build's half).
python3 tools/layer_check.py src build-test/link_graph.json build-web/link_graph.json \
    build-noads/link_graph.json
# The recorded playthrough replayed by the web build under node gives the native digests, so both
# toolchains play the game alike. The web build's link-time optimisation makes it link the whole
# game again: about 45 s on two cores. CANDY_NODE_REPLAY=0 ./test.sh leaves it out.
if [ "${CANDY_NODE_REPLAY:-1}" = 1 ]; then
    tools/node_replay.sh build-web
else
    echo "test: the node replay is skipped (CANDY_NODE_REPLAY=0)"
fi
took "the node replay"
if command -v chromium >/dev/null; then
    (cd tests/web && npm install --no-audit --no-fund --silent)
    node tests/web/playthrough.mjs build-web/src/app/web build-web/shots
    took "the browser test"
    # The whole game played by its helping hand in Chromium, Gecko and WebKit, each engine's
    # painting held to Chromium's (about X s on two cores).
    node tests/web/every_engine.mjs build-web/src/app/web build-web/shots
    took "the browser test in every engine"
    # The browser's own audit of the page as a phone (about ten seconds; the desktop audit,
    # --desktop, finds nothing the phone's does not): the four scores are printed, not held to,
    # as Performance moves with the machine's load.
    node tests/web/lighthouse.mjs build-web/src/app/web --report build-web/lighthouse
    took "lighthouse"
else
    echo "test: chromium is not installed; the browser playthrough is skipped"
fi
