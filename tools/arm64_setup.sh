#!/usr/bin/env bash
# Installs the Debian packages of the arm64 cross-build (tools/arm64_check.sh) when they are
# missing: the cross compiler, qemu to run what it builds, and the game's libraries for arm64
# beside the machine's own (Debian's multiarch). Sourced by the check; the rest of the build's
# packages are tools/setup.sh's, which ./test.sh installs first.
candy_arm64_packages=(
    crossbuild-essential-arm64 qemu-user-static
    libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-ttf-dev:arm64
    zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
)
# SDL_mixer's MIDI synthesiser wants one of two JACK libraries, which apt does not choose by
# itself for a second architecture: the one the machine's own architecture has (the two cannot
# be installed side by side).
if dpkg-query -W -f='${Status}' libjack-jackd2-dev 2>/dev/null | grep -q "install ok installed"; then
    candy_arm64_packages+=(libjack-jackd2-dev:arm64)
else
    candy_arm64_packages+=(libjack-dev:arm64)
fi
candy_arm64_sudo=()
[ "$(id -u)" -ne 0 ] && candy_arm64_sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "setup: adding the arm64 architecture to dpkg"
    "${candy_arm64_sudo[@]}" dpkg --add-architecture arm64
fi
candy_arm64_missing=()
for p in "${candy_arm64_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        candy_arm64_missing+=("$p")
done
if [ ${#candy_arm64_missing[@]} -gt 0 ]; then
    echo "setup: installing ${candy_arm64_missing[*]}"
    # Another apt may hold dpkg's lock for a while: wait for it rather than fail.
    "${candy_arm64_sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${candy_arm64_sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq --no-install-recommends "${candy_arm64_missing[@]}" >/dev/null
fi
