#!/usr/bin/env bash
# Makes the Wine prefix that every Windows test starts from, once for a run of the suite: a
# new prefix takes wineboot some ten seconds of a processor, a copy of this one a fraction of one.
#   scripts/windows/wine-template.sh FOLDER
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
template=$1
rm -rf "$template"
mkdir -p "$(dirname "$template")"
export WINEPREFIX=$template WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
wine wineboot -i >/dev/null 2>&1
# Written out whole before anyone copies it.
"$(dirname "$(realpath "$0")")/end-wineserver.sh" "$template"
