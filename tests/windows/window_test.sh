#!/usr/bin/env bash
# The real window of the portable zip under Wine and Xvfb, driven by xdotool (Wine offers no
# accessibility bus) and read from the disk: a run in each mode with a collision, Ctrl+Z undoing
# a run, the log of the blank removal byte for byte, "Ordner." beside "Ordner", the restore and a
# tree run from the console, the owner check of a log in a shared folder, the drive list with a
# drive whose target went away. Screenshots of what it shows go into SHOTS.
# ENDSESSION.exe asks the window whether the session may end, as a log-off does.
#   window_test.sh ZIP SHOTS ENDSESSION.exe
# TARVOLIN_WINE_TEMPLATE: the Wine prefix to start from (scripts/windows/wine-template.sh).
set -euo pipefail
zip=$(realpath "$1")
shots=$(realpath -m "$2")
endsession=$(realpath "$3")
mkdir -p "$shots"
scripts=$(realpath "$(dirname "$0")/../../scripts/windows")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvolin-window.XXXXXX")
xvfb=
readonly=
cleanup() {
    [ -n "$readonly" ] && umount "$readonly"
    "$scripts/end-wineserver.sh" "$work/prefix"
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    import -window root "$shots/failure.png" 2>/dev/null || true
    exit 1
}

mkdir "$work/prefix"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cp -a --reflink=auto "$TARVOLIN_WINE_TEMPLATE/." "$WINEPREFIX/"
mkdir "$work/drive-q"
# The drives are read when the server starts, which the first program does.
ln -s "$work/drive-q" "$WINEPREFIX/dosdevices/q:"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <&3 || fail "Xvfb did not start"
export DISPLAY=:$display

(cd "$work" && unzip -q "$zip")
program=$(echo "$work"/Tarvolin-*)
winpath() { echo "Z:${1//\//\\}"; }

bilder=$work/Homepage/Bilder
mkdir -p "$bilder"
for name in "Mein Bild.JPG" "Urlaub am See.jpg" "b.txt" "B.TXT" "Ä Ö.txt"; do
    printf '%s' "$name" >"$bilder/$name"
done
listing() { (cd "$bilder" && LC_ALL=C ls -1 | tr '\n' '|'); }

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
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
notShown() { ! shown "$1"; }
# The colour of the screen at a place of the window given in pixels: srgb(255,224,192).
colourAt() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "1x1+$((X + $1))+$((Y + $2))" txt:- 2>/dev/null \
        | sed -n 's/.*\(srgb([0-9,]*)\).*/\1/p'
}
peach='srgb(255,224,192)'
# The window has drawn itself: its background shows right of the failure list, below its label.
drawn() { [ "$(colourAt 427 160)" = "$peach" ]; }

# The main window's id once it is shown; its title is the mode's.
window=
found() {
    window=$(xdotool search --onlyvisible --name 'Tarvolin-Projekt' 2>/dev/null | tail -1) \
        && [ -n "$window" ]
}
# Clicks at a place of the window given in twips, as the layout states it (15 twips a pixel).
clickTwips() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) click 1
}
# Answers the message box whose title matches with its default button, once it is shown.
answer() {
    local box
    waitFor "no message box $1" shown "$1"
    box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key Return
    waitFor "the message box $1 stayed" notShown "$1"
}
startWindow() {
    (cd "$work" && wine "$program/tarvolin.exe" "$@" >/dev/null 2>&1 &)
    waitFor "no main window" found
    waitFor "the main window was not drawn" drawn
}
endWindow() {
    clickTwips $((6360 + 547)) $((4080 + 187)) # "&Ende"
    waitFor "the window did not end" notShown 'Tarvolin-Projekt'
}
go() { clickTwips $((5040 + 547)) $((4080 + 187)); }
# Chooses an option by a click and waits for the title it gives the window.
choose() {
    clickTwips "$1" "$2"
    waitFor "no title with $3" shown "$3"
}

# Lower case: B.TXT cannot become b.txt, which is there.
original=$(listing)
startWindow "$(winpath "$bilder")"
import -window root "$shots/windows-window.png"
go
answer '^Hinweis$'
[ "$(listing)" = "B.TXT|b.txt|mein bild.jpg|urlaub am see.jpg|ä ö.txt|" ] || fail "klein: $(listing)"
# Ctrl+Z undoes that run after its question, from its journal.
xdotool key ctrl+z
answer '^Rückgängig$'
undone() { [ "$(listing)" = "$original" ]; }
waitFor "not undone: $(listing)" undone
endWindow

# Upper case: now b.txt cannot become B.TXT.
startWindow "$(winpath "$bilder")"
choose $((5400 + 120 + 487)) $((2985 + 120 + 157)) Großbuchstaben # "&groß"
go
answer '^Hinweis$'
[ "$(listing)" = "B.TXT|MEIN BILD.JPG|URLAUB AM SEE.JPG|b.txt|Ä Ö.TXT|" ] || fail "groß: $(listing)"
endWindow

# Blanks away: asked once, then told where the log is.
startWindow "$(winpath "$bilder")"
choose $((5400 + 120 + 967)) $((2985 + 600 + 135)) 'die Leerzeichen' # "&Leerzeichen weg"
go
answer '^Aktion Leerzeichen entfernen$'
answer '^Hinweis zu Wiederherstellung$'
import -window root "$shots/windows-after-run.png"
[ "$(listing)" = "B.TXT|MEINBILD.JPG|URLAUBAMSEE.JPG|b.txt|ÄÖ.TXT|" ] || fail "Leerzeichen: $(listing)"
endWindow

# The log in the program's folder: Windows-1252, CR LF, one row a file with its old full path.
log=$program/Mit_Leerzeichen.log
[ -f "$log" ] || fail "no log in the program's folder"
folder=$(winpath "$bilder")
for path in "$folder\\MEIN BILD.JPG" "$folder\\URLAUB AM SEE.JPG" "$folder\\"$'\xc4 \xd6.TXT'; do
    LC_ALL=C grep -a -q -F -- " ${path}"$'\r' "$log" || fail "no row for $path in: $(cat -v "$log")"
done
head -c 66 "$log" | LC_ALL=C grep -a -q -F $'[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r' \
    || fail "no header"
[ "$(LC_ALL=C grep -a -c $'\r$' "$log")" = "$(wc -l <"$log")" ] || fail "a line without CR LF"
LC_ALL=C grep -a -q $'\xc3' "$log" && fail "UTF-8 in the log"

# "Ordner." beside "Ordner", both made on the Linux side, are two folders: the window started in
# the one with the dot renames there, and its log row names it.
punkt=$work/Punkt
mkdir "$punkt" "$punkt/Ordner" "$punkt/Ordner."
printf ohne >"$punkt/Ordner/Ein Bild.JPG"
printf mit >"$punkt/Ordner./Ein Bild.JPG"
startWindow "$(winpath "$punkt/Ordner.")"
choose $((5400 + 120 + 967)) $((2985 + 600 + 135)) 'die Leerzeichen' # "&Leerzeichen weg"
go
answer '^Aktion Leerzeichen entfernen$'
answer '^Hinweis zu Wiederherstellung$'
endWindow
[ "$(cat "$punkt/Ordner./EinBild.JPG")" = mit ] || fail "Ordner.: $(ls "$punkt/Ordner.")"
[ "$(cat "$punkt/Ordner/Ein Bild.JPG")" = ohne ] || fail "Ordner: $(ls "$punkt/Ordner")"
LC_ALL=C grep -a -q -F -- " $(winpath "$punkt")\\Ordner.\\Ein Bild.JPG"$'\r' "$log" \
    || fail "no row for Ordner.: $(cat -v "$log")"

# The restore from the console program puts the blanks back, each file in its own folder.
(cd "$work" && echo j | wine "$program/tarvolin.com" --wiederherstellen >"$work/restore.txt" 2>&1) \
    || fail "restore: $(cat "$work/restore.txt")"
[ "$(listing)" = "B.TXT|MEIN BILD.JPG|URLAUB AM SEE.JPG|b.txt|Ä Ö.TXT|" ] || fail "restore: $(listing)"
[ "$(cat "$punkt/Ordner./Ein Bild.JPG")" = mit ] || fail "restore Ordner.: $(ls "$punkt/Ordner.")"
[ "$(ls "$punkt/Ordner")" = "Ein Bild.JPG" ] || fail "restore Ordner: $(ls "$punkt/Ordner")"

# In a folder others may write (1777 on the Linux side, everyone's to change under Wine) a log is
# read only where it is the user's alone: one everyone may change is refused with its reason, and
# so is one of another user.
shared=$work/Geteilt
mkdir "$shared"
chmod 1777 "$shared"
cp "$log" "$shared/alle.log"
chmod 666 "$shared/alle.log"
(cd "$work" && wine "$program/tarvolin.com" --wiederherstellen --probe "$(winpath "$shared")\\alle.log" \
    >"$work/shared.txt" 2>&1) && fail "a log everyone may change was read: $(cat "$work/shared.txt")"
grep -q "darf von anderen geändert werden" "$work/shared.txt" || fail "shared: $(cat "$work/shared.txt")"
if [ "$(id -u)" -eq 0 ]; then
    cp "$log" "$shared/fremd.log"
    chmod 644 "$shared/fremd.log"
    chown 4711:4711 "$shared/fremd.log"
    (cd "$work" && wine "$program/tarvolin.com" --wiederherstellen --probe \
        "$(winpath "$shared")\\fremd.log" >"$work/foreign.txt" 2>&1) \
        && fail "another user's log was read: $(cat "$work/foreign.txt")"
    grep -q "gehört nicht Ihnen" "$work/foreign.txt" || fail "foreign: $(cat "$work/foreign.txt")"
fi

# A tree run takes each of the two as a folder of its own.
(cd "$work" && wine "$program/tarvolin.com" --klein --unterordner "$(winpath "$punkt")" \
    >"$work/tree.txt" 2>&1) || fail "tree: $(cat "$work/tree.txt")"
[ "$(cat "$punkt/Ordner./ein bild.jpg")" = mit ] || fail "tree Ordner.: $(cat "$work/tree.txt")"
[ "$(cat "$punkt/Ordner/ein bild.jpg")" = ohne ] || fail "tree Ordner: $(cat "$work/tree.txt")"
grep -q -F "Ordner $(winpath "$punkt")\\Ordner.\\:" "$work/tree.txt" || fail "tree: $(cat "$work/tree.txt")"

# Unpacked where it cannot write (a read-only mount: root may write anywhere else), the program
# puts its log into the user's application-data folder.
if [ "$(id -u)" -eq 0 ]; then
    mkdir "$work/readonly"
    (cd "$work/readonly" && unzip -q "$zip")
    mount --bind "$work/readonly" "$work/readonly"
    readonly=$work/readonly
    mount -o remount,bind,ro "$work/readonly"
    printf x >"$bilder/Noch ein Bild.jpg"
    (cd "$work" && wine "$(echo "$work"/readonly/Tarvolin-*)/tarvolin.com" --leerzeichen-weg --ja \
        "$(winpath "$bilder")" >"$work/readonly.txt" 2>&1) || fail "read-only: $(cat "$work/readonly.txt")"
    [ -f "$bilder/NocheinBild.jpg" ] || fail "read-only: not renamed: $(cat "$work/readonly.txt")"
    userlog=$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Local/tarvolin/Mit_Leerzeichen.log')
    [ -n "$userlog" ] || fail "read-only: no log in the user's folder"
    LC_ALL=C grep -a -q -F -- " $(winpath "$bilder")\\Noch ein Bild.jpg"$'\r' "$userlog" \
        || fail "read-only: no row in $(cat -v "$userlog")"
    umount "$work/readonly"
    readonly=
else
    echo "the read-only folder is left out: making one needs root"
fi

# The drive list shows the drives; a drive whose target went away is answered with the message
# once, and the list goes back to the drive shown before, as the screen tells.
startWindow "$(winpath "$bilder")"
# The list opens below the drive list, where the window's background was.
belowDrives() { colourAt 60 285; }
clickTwips 1327 3817
waitFor "the drive list did not open" eval '[ "$(belowDrives)" != "$peach" ]'
import -window root "$shots/windows-drives.png"
xdotool key Escape
waitFor "the drive list did not close" eval '[ "$(belowDrives)" = "$peach" ]'
# Wine paints the focus of the closed list a moment after its popup has gone, and nothing else
# on the screen tells when: the one wait of this test that no condition can replace.
sleep 0.5
drivelist() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "177x21+$X+$((Y + 244))" +repage "$work/$1.png"
}
drivelist before
rmdir "$work/drive-q"
# Chosen by its letter in the closed list, which keeps the focus.
xdotool key q
waitFor "no message for the gone drive" shown '^Tarvolin$'
box=$(xdotool search --onlyvisible --name '^Tarvolin$' 2>/dev/null | head -1)
import -window root "$shots/windows-drive-message.png"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --sync $((X + WIDTH - 50)) $((Y + HEIGHT - 22)) # "OK"
xdotool click 1
# The list goes back to the drive shown before within the handler that showed the message, so a
# second message would be up by the time the list shows it.
wentBack() {
    drivelist after
    [ "$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)" = 0 ]
}
waitFor "the drive list did not go back" wentBack
shown '^Tarvolin$' && fail "the message came twice"
endWindow

# A log-off reaches Form_QueryUnload with the system's reason: the window agrees and ends without
# the refusal it gives the user's close.
startWindow "$(winpath "$bilder")"
wine "$endsession" Tarvolin-Projekt || fail "the window did not agree to the end of the session ($?)"
waitFor "still open after the log-off" notShown 'Tarvolin'
echo "window under Wine: every step as expected"
