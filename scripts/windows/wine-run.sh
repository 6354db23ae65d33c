#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, in a Wine prefix of its own made in a
# temporary folder, and removes it again with its wineserver. The program's exit status is
# this script's.
#   scripts/windows/wine-run.sh PROGRAM.exe [ARGUMENT]...
# TARVOLIN_WINE_PATH: the folders of the DLLs the program needs, separated by ";".
# TARVOLIN_WINE_TEMPLATE: a prefix to copy (scripts/windows/wine-template.sh); without it the
# prefix is made anew.
# In the prefix, drive Q: leads to the folder TARVOLIN_WINE_Q_TARGET, which the tests may take
# away: a mapped drive whose target went away.
# TARVOLIN_WINE_DISPLAY=1: the program gets an X display of its own (Xvfb). Wine keeps the screen
# of a console the program makes only where it can show the console as a window.
set -uo pipefail
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tarvolin-wine.XXXXXX")
xvfb=
here=$(dirname "$(realpath "$0")")
cleanup() {
    "$here/end-wineserver.sh" "$prefix"
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$prefix"
}
trap cleanup EXIT
if [ -n "${TARVOLIN_WINE_DISPLAY:-}" ]; then
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$display
fi
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH=${TARVOLIN_WINE_PATH:-}
# Names reach the Linux folders as UTF-8; the ANSI code page is then Windows-1252, as on a German
# system.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
if [ -n "${TARVOLIN_WINE_TEMPLATE:-}" ]; then
    cp -a --reflink=auto "$TARVOLIN_WINE_TEMPLATE/." "$prefix/"
else
    wine wineboot -i >/dev/null 2>&1
    wineserver -k
    wineserver -w
fi
export TARVOLIN_WINE_Q_TARGET=$prefix/drive-q
mkdir "$TARVOLIN_WINE_Q_TARGET"
# The drives are read when the server starts, which it does next.
ln -s "$TARVOLIN_WINE_Q_TARGET" "$prefix/dosdevices/q:"
wine "$@"
