#!/usr/bin/env bash
# Builds the Debian package from the source tree with Debian's own tools and checks it with
# lintian: scripts/build-deb.sh OUTPUT. The package is OUTPUT/tarvolin_<version>_<arch>.deb;
# a warning or error from lintian fails the build.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTPUT" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
output=$(cd "$1" && pwd)
tree="$output/tarvolin"

# dpkg-buildpackage builds in the tree and writes next to it: a copy of the sources (those git
# tracks or would track, so that no build folder and none of the other files lying around goes
# in) keeps the source tree clean and lets several builds run side by side.
rm -rf "$tree"
mkdir -p "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard) \
        | (cd "$source" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) \
        | tar -C "$tree" -xf -
else
    tar -C "$source" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . \
        | tar -C "$tree" -xf -
fi

rm -f "$output"/tarvolin_*.deb "$output"/tarvolin-dbgsym_*.deb "$output"/tarvolin_*.changes \
    "$output"/tarvolin_*.buildinfo
(cd "$tree" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
    dpkg-buildpackage --build=binary --no-sign)
rm -rf "$tree"

package=$(ls "$output"/tarvolin_*.deb)
# lintian leaves a cache file in TMPDIR at every run: it gets a folder of its own.
scratch="$output/lintian-tmp"
rm -rf "$scratch"
mkdir -p "$scratch"
status=0
TMPDIR="$scratch" lintian --fail-on error,warning --info "$package" || status=$?
rm -rf "$scratch"
[ "$status" -eq 0 ] || exit "$status"
echo "$package"
