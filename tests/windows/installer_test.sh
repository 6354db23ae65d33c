#!/usr/bin/env bash
# The installer under Wine: installed silently with /S into Program Files with its Start-menu
# entry and uninstaller, the program started from where the entry points (its log goes into the
# user's application-data folder, as Program Files is the system's software), uninstalled
# silently, leaving only the user's log.
#   installer_test.sh SETUP.exe
# TARVOLIN_WINE_TEMPLATE: the Wine prefix to start from (scripts/windows/wine-template.sh).
set -euo pipefail
setup=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolin-installer.XXXXXX")
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$work/prefix wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
mkdir "$work/prefix"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cp -a --reflink=auto "$TARVOLIN_WINE_TEMPLATE/." "$WINEPREFIX/"
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Tarvolin"
entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvolin.lnk"

wine "$setup" /S
wineserver -w
for f in tarvolin.exe tarvolin.com libtarvolin_window.dll uninstall.exe Qt6Core.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_de.qm licences/LGPL-3.txt licences/gumbo.txt; do
    [ -f "$folder/$f" ] || fail "not installed: $f"
done
[ -f "$entry" ] || fail "no Start-menu entry"
# The entry points at the installed program, with its icon.
LC_ALL=C grep -a -q 'Program Files\\Tarvolin\\tarvolin.exe' <(tr -d '\000' <"$entry") \
    || fail "the entry points elsewhere"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvolin' /v UninstallString \
    2>/dev/null | grep -q 'uninstall.exe' || fail "no uninstaller registered"

# Started from there: a blank removal in the console writes the log into the user's folder.
mkdir -p "$drive_c/Bilder"
: >"$drive_c/Bilder/Mein Bild.jpg"
wine "$folder/tarvolin.com" --leerzeichen-weg --ja 'C:\Bilder' >"$work/run.txt" 2>&1 \
    || fail "run: $(cat "$work/run.txt")"
[ -f "$drive_c/Bilder/MeinBild.jpg" ] || fail "not renamed: $(cat "$work/run.txt")"
log=$(find "$drive_c/users" -path '*AppData/Local/tarvolin/Mit_Leerzeichen.log' | head -1)
[ -n "$log" ] || fail "no log in the user's folder"
[ -f "$folder/Mit_Leerzeichen.log" ] && fail "a log in Program Files"

wine "$folder/uninstall.exe" /S
wineserver -w
[ -e "$folder" ] && fail "left behind: $(find "$folder")"
[ -e "$entry" ] && fail "the Start-menu entry is left"
[ -f "$log" ] || fail "the user's log went too"
echo "installer under Wine: every step as expected"
