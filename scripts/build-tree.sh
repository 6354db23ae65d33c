#!/usr/bin/env bash
# Configures and builds one of the trees the tests run in, with its tests:
#   scripts/build-tree.sh linux BUILD       BUILD/, the program as installed
#   scripts/build-tree.sh sanitized BUILD   BUILD/sanitized/, with AddressSanitizer (leaks
#                                           included) and UndefinedBehaviorSanitizer
#   scripts/build-tree.sh windows BUILD     BUILD/windows/, cross-built for 64-bit Windows
# JOBS: parallel compile jobs, by default the number of processors.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 linux|sanitized|windows BUILD" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
build=$2
jobs=${JOBS:-$(nproc)}
case "$1" in
    linux)
        cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=ON
        cmake --build "$build" -j "$jobs" ;;
    sanitized)
        cmake -S "$source" -B "$build/sanitized" -G Ninja -DBUILD_TESTING=ON \
            -DTARVOLIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
        cmake --build "$build/sanitized" -j "$jobs" ;;
    windows)
        JOBS=$jobs "$source/scripts/windows/build.sh" "$build/windows" ON ;;
    *) echo "usage: $0 linux|sanitized|windows BUILD" >&2; exit 2 ;;
esac
