#!/usr/bin/env bash
# Cross-builds Tarvolin for 64-bit Windows into a build folder, against the Qt that
# scripts/windows/qt.sh builds once and keeps.
#   scripts/windows/build.sh BUILD_FOLDER [ON|OFF]   the second argument: build the tests too
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
tests=${2:-OFF}
jobs=${JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
qt=$("$here/qt.sh" | tail -1)
gumbo=$("$here/gumbo.sh" | tail -1)
cmake -S "$here/../.." -B "$out" -G Ninja -DBUILD_TESTING="$tests" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DTARVOLIN_QT_PREFIX="$qt" \
    -DTARVOLIN_GUMBO_SOURCE="$gumbo" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh"
cmake --build "$out" -j "$jobs"
