#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source, once, into a cache outside the
# build folder that later builds and other clones share; prints the installed prefix.
# The cache's name holds the version and a hash of everything the build depends on, so a change
# of either builds anew beside the old one.
#   scripts/windows/qt.sh           prints the prefix, building it first where it is missing
#   scripts/windows/qt.sh --cached  says by its status whether it is there already
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${TARVOLIN_QT_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}

# The host tools (moc, rcc, uic) are Debian's, so the source is the very same version.
debversion=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
version=${debversion%%+*}
options=(
    -release -shared
    -xplatform win32-g++ -qt-host-path /usr
    -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    # Debian's source lacks wintab.h
    -no-feature-tabletevent
    -no-opengl -no-dbus
    -no-feature-sql -no-feature-network -no-feature-testlib -no-feature-printsupport
    -no-feature-concurrent
    -nomake examples -nomake tests
)
hash=$( { echo "$debversion"; printf '%s\n' "${options[@]}"; cat "$here/mingw-toolchain.cmake";
          x86_64-w64-mingw32-g++-posix --version | head -1; } | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarvolin
prefix=$cache/qt-$version-$hash
if [ "${1:-}" = --cached ]; then
    [ -f "$prefix/.complete" ]
    exit
fi
mkdir -p "$cache"

if [ ! -f "$prefix/.complete" ]; then
    # One build at a time; whoever waited finds it done.
    exec 9>"$cache/qt-$version-$hash.lock"
    flock 9
fi
if [ ! -f "$prefix/.complete" ]; then
    work=$cache/qt-$version-$hash.work
    rm -rf "$work" "$prefix"
    mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/apt/cache/archives/partial"

    # deb-src entries made from the machine's own sources, in an apt configuration of their own.
    touch "$work/apt/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/apt/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/sources.list.d/$(basename "$f")"
    done
    apt=(-o Dir::Etc::SourceList="$work/apt/sources.list"
         -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
         -o Dir::State::Lists="$work/apt/lists"
         -o Dir::Cache="$work/apt/cache"
         -o APT::Sandbox::User="$(id -un)")
    apt-get "${apt[@]}" -q update
    (cd "$work" && apt-get "${apt[@]}" -q source "qt6-base=$debversion")
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)

    mkdir -p "$work/build" "$prefix"
    cp "$here/mingw-toolchain.cmake" "$prefix/mingw-toolchain.cmake"
    start=$(date +%s)
    (cd "$work/build" && "$src/configure" -prefix "$prefix" "${options[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    cmake --build "$work/build" --parallel "$jobs"
    cmake --install "$work/build"
    echo "Qt $version for Windows built in $(($(date +%s) - start)) s at $jobs jobs" \
        | tee "$prefix/.build-time"
    touch "$prefix/.complete"
    rm -rf "$work"
fi
echo "$prefix"
