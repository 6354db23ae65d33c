#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvolin need.
# Does nothing when they are all there already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
    fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    # the layout check of the sources
    clang-format
    # a FAT image mounted through FUSE: the store that ignores letter case
    fuse3 fusefat dosfstools
    # the real program in a real X window
    xvfb xauth xdotool x11-utils
    # a window manager whose close is the user's, a session bus and the accessibility bus
    openbox wmctrl dbus-daemon at-spi2-core
    # the programs the benchmark compares the blank rule with
    mmv rename
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
