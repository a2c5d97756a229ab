#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, when they are missing.
# Sourced by play.sh and test.sh.
candy_packages=(
    build-essential cmake ninja-build pkg-config git
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev zlib1g-dev
    nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
    xvfb xauth python3 fonttools
    # The grown-ups' words in every language: xgettext, msgmerge and msgfmt (po/).
    gettext
    # The man page, and the validators of the desktop entry and the AppStream metadata.
    help2man appstream desktop-file-utils
)
candy_missing=()
for p in "${candy_packages[@]}" "${candy_extra_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || candy_missing+=("$p")
done
if [ ${#candy_missing[@]} -gt 0 ]; then
    echo "setup: installing ${candy_missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${candy_missing[@]}" >/dev/null
fi
