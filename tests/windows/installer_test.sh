#!/usr/bin/env bash
# The installer under Wine: its checksums beside it, its window in German, its version and the
# programs' version information and manifest; installed silently with /S into Program Files with
# its Start-menu entry (starting in the user's documents folder) and uninstaller, the shipped
# programs without debugging symbols, the program started from where the entry points (its log
# goes into the user's application-data folder, as Program Files is the system's software),
# installed once more over itself, uninstalled silently, leaving only the user's log; into a
# folder that holds other files and a "platforms" folder and out again, leaving exactly those;
# refused where it would replace a file of another's.
#   installer_test.sh SETUP.exe VERSION FILEINFO.exe
# TARVOLIN_WINE_TEMPLATE: the Wine prefix to start from (scripts/windows/wine-template.sh).
set -euo pipefail
setup=$(realpath "$1")
version=$2
fileinfo=$(realpath "$3")
scripts=$(realpath "$(dirname "$0")/../../scripts/windows")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolin-installer.XXXXXX")
xvfb=
cleanup() {
    "$scripts/end-wineserver.sh" "$work/prefix"
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# Waits until the command given holds, up to 20 s, else fails with what was awaited.
waitFor() {
    local what=$1
    shift
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
mkdir "$work/prefix"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cp -a --reflink=auto "$TARVOLIN_WINE_TEMPLATE/." "$WINEPREFIX/"
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Tarvolin"
entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvolin.lnk"

# The checksums beside the downloads hold.
(cd "$(dirname "$setup")" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
grep -q -- "-win64.zip\$" "$(dirname "$setup")/SHA256SUMS" || fail "the zip is not in SHA256SUMS"

# Its window speaks German: the title of the first page. The first of the Wine programs here, so
# that Wine's desktop comes up on that display.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <&3 || fail "Xvfb did not start"
(DISPLAY=:$display wine "$setup" >/dev/null 2>&1 &)
german() {
    DISPLAY=:$display xdotool search --onlyvisible --name "^Installation von Tarvolin $version" \
        >/dev/null 2>&1
}
waitFor "no window \"Installation von Tarvolin $version\"" german
wineserver -k
wineserver -w
kill "$xvfb"
xvfb=

# Version information and manifest, as Windows reads them; the version is the project's.
describes() {
    wine "$fileinfo" "$1" >"$work/info.txt" 2>/dev/null || fail "no version information in $1"
    for line in "ProductName=Tarvolin" "ProductVersion=$version" "FileVersion=$version.0.0"; do
        grep -q -x -F "$line" <(tr -d '\r' <"$work/info.txt") || fail "$1: no $line: $(cat "$work/info.txt")"
    done
}
describes "$setup"
grep -q 'requireAdministrator' "$work/info.txt" || fail "the setup does not ask to be administrator"

wine "$setup" /S
wineserver -w
for f in tarvolin.exe tarvolin.com libtarvolin_window.dll uninstall.exe Qt6Core.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_de.qm licences/LGPL-3.txt licences/gumbo.txt; do
    [ -f "$folder/$f" ] || fail "not installed: $f"
done
# The programs say what they are and which version, and how Windows is to start them.
for program in tarvolin.exe tarvolin.com; do
    describes "$folder/$program"
    for part in 'level="asInvoker"' '<longPathAware[^>]*>true<' '<dpiAwareness[^>]*>PerMonitorV2' \
        'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
        grep -q -- "$part" "$work/info.txt" || fail "$program: the manifest lacks $part"
    done
done
# Shipped without debugging symbols.
while read -r -d '' binary; do
    x86_64-w64-mingw32-objdump -h "$binary" | grep -q ' \.debug' && fail "debugging sections in $binary"
    x86_64-w64-mingw32-nm "$binary" 2>&1 | grep -q 'no symbols' || fail "a symbol table in $binary"
done < <(find "$folder" \( -name '*.exe' -o -name '*.com' -o -name '*.dll' \) ! -name uninstall.exe -print0)
[ -f "$entry" ] || fail "no Start-menu entry"
# The entry points at the installed program, with its icon, and starts it in the documents
# folder of whoever starts it.
LC_ALL=C grep -a -q 'Program Files\\Tarvolin\\tarvolin.exe' <(tr -d '\000' <"$entry") \
    || fail "the entry points elsewhere"
LC_ALL=C grep -a -q -F '%USERPROFILE%\Documents' <(tr -d '\000' <"$entry") \
    || fail "the entry does not start in the documents folder"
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

# Installed once more over itself: its own files are no strangers to it.
wine "$setup" /S || fail "installed over itself: status $?"
wineserver -w
[ -f "$folder/tarvolin.exe" ] || fail "not installed over itself"

wine "$folder/uninstall.exe" /S
wineserver -w
[ -e "$folder" ] && fail "left behind: $(find "$folder")"
[ -e "$entry" ] && fail "the Start-menu entry is left"
[ -f "$log" ] || fail "the user's log went too"

# Into a folder that holds other programs' files, a "platforms" folder among them: they stay, and
# so does the folder.
tools=$drive_c/Werkzeuge
mkdir -p "$tools/platforms"
printf andere >"$tools/andere.dll"
printf plugin >"$tools/platforms/qminimal.dll"
printf notiz >"$tools/Notizen.txt"
others=$(cd "$tools" && find . | LC_ALL=C sort)
wine "$setup" /S '/D=C:\Werkzeuge' || fail "into a folder with files: status $?"
wineserver -w
[ -f "$tools/tarvolin.exe" ] && [ -f "$tools/platforms/qwindows.dll" ] || fail "not installed into $tools"
# A line of the list that leads out of the folder is not followed.
printf draussen >"$drive_c/draussen.txt"
printf 'F ..\\draussen.txt\r\n' >>"$tools/Tarvolin-Installation.txt"
wine "$tools/uninstall.exe" /S
wineserver -w
[ "$(cd "$tools" && find . | LC_ALL=C sort)" = "$others" ] \
    || fail "the uninstaller left other than what was there: $(cd "$tools" && find .)"
[ "$(cat "$tools/andere.dll")$(cat "$tools/platforms/qminimal.dll")" = andereplugin ] \
    || fail "another program's file changed"
[ -f "$drive_c/draussen.txt" ] || fail "the uninstaller followed a line out of its folder"

# A file of another's under a name the installer would write: nothing is installed, nothing
# replaced.
printf fremd >"$tools/Qt6Core.dll"
others=$(cd "$tools" && find . | LC_ALL=C sort)
status=0
wine "$setup" /S '/D=C:\Werkzeuge' || status=$?
wineserver -w
[ "$status" = 2 ] || fail "installed over another's Qt6Core.dll: status $status"
[ "$(cd "$tools" && find . | LC_ALL=C sort)" = "$others" ] || fail "refused, but changed $tools"
[ "$(cat "$tools/Qt6Core.dll")" = fremd ] || fail "another's Qt6Core.dll replaced"
echo "installer under Wine: every step as expected"
