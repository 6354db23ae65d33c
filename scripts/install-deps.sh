#!/usr/bin/env bash
# Installs the Debian packages Tarvolin needs for what is asked:
#   scripts/install-deps.sh run    building and running the program (make run, make install)
#   scripts/install-deps.sh test   that, and what the tests need (make test, make bench)
#   scripts/install-deps.sh deb    that, and what building the Debian package needs (make deb)
#   scripts/install-deps.sh windows  the cross-build for Windows, its tests under Wine, zip, installer
# Without an argument, everything. Does nothing when the packages are all there already.
set -euo pipefail

run=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
    # the icon, drawn once, rendered at each size in the build
    librsvg2-bin
    fonts-dejavu-core
    # the windows' face: as wide as the one their layout was drawn for
    fonts-liberation
    # whether the X display can be reached, asked before the window toolkit starts
    libxcb1-dev
    # the HTML5 parser that reads the site's pages for their references
    libgumbo-dev
)
deb=(
    debhelper dpkg-dev lintian
)
windows=(
    # MinGW-w64 with the posix thread model: the win32 one of GCC 12 lacks std::thread
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # Qt's source, fetched and unpacked with apt-get source
    dpkg-dev xz-utils
    # GoogleTest's sources, built for Windows with the tests
    googletest
    # the Windows build run here: tests, the real window, the installer
    wine wine64 xvfb xauth xdotool x11-utils imagemagick
    # the portable folder and the installer
    zip unzip nsis
)
test=(
    libgtest-dev libgmock-dev libbenchmark-dev
    # the layout check of the sources
    clang-format
    # a FAT image mounted through FUSE: the store that ignores letter case
    fuse3 fusefat dosfstools
    exfat-fuse exfatprogs
    # the tests' own store that takes only short names, through FUSE
    libfuse3-dev
    # the real program in a real X window
    xvfb xauth xdotool x11-utils
    # a window manager whose close is the user's, a session bus and the accessibility bus
    openbox wmctrl dbus-daemon at-spi2-core
    # the programs the benchmark compares the blank rule with
    mmv rename
    # the benchmark's look at the window's first frame on the X display
    libxcb-damage0-dev
    # the package is built, checked and installed by the tests, its metainfo and menu entry read
    "${deb[@]}" appstream desktop-file-utils
    # which program opens a folder, asked as a file manager and a desktop ask it
    libglib2.0-bin xdg-utils
    # pictures of the screen, for what a person sees of it
    imagemagick
)

[ $# -eq 0 ] && set -- test deb windows
packages=("${run[@]}")
for purpose in "$@"; do
    case "$purpose" in
        run) ;;
        test) packages+=("${test[@]}") ;;
        deb) packages+=("${deb[@]}") ;;
        windows) packages+=("${windows[@]}")
            # npm fetches gumbo's source for the Windows build; Debian's where no Node.js is
            # there already (a machine's own Node.js brings its npm).
            command -v npm >/dev/null || packages+=(npm) ;;
        *) echo "usage: $0 [run|test|deb|windows]..." >&2; exit 2 ;;
    esac
done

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
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
