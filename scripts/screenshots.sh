#!/usr/bin/env bash
# Makes the README's screenshots from the real program under Xvfb, with openbox for the window
# frame: docs/vorschau.png (the file list before a run, an entry refused and its tooltip),
# docs/hauptfenster.png (the main window after a run in lower case, one name taken) and
# docs/infofenster.png (the info window). Run it again after a change to the windows.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

scripts/install-deps.sh
# ImageMagick's import takes the pictures; only this script needs it.
if ! command -v import >/dev/null; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends imagemagick
fi
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target tarvolin

# The pictures show the folders a user has: a home of its own under /home, on a tmpfs that only
# this script's mount namespace sees, so that nothing of the machine's /home is touched.
if [ -z "${TARVOLIN_SCREENSHOT_HOME:-}" ]; then
    map=()
    [ "$(id -u)" -ne 0 ] && map=(--map-root-user)
    exec unshare "${map[@]}" --mount --propagation private \
        env TARVOLIN_SCREENSHOT_HOME=/home/anna BUILD="$BUILD" "$0" "$@"
fi
mount -t tmpfs -o mode=755 tarvolin-screenshots /home

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits, for at most 20 seconds, until the command given succeeds.
waitfor() {
    for _ in $(seq 200); do
        timeout 5 "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "screenshots: gave up waiting for: $*" >&2
    return 1
}

# A desktop of its own: its home, an X server on the first free display, a window manager.
export HOME="$TARVOLIN_SCREENSHOT_HOME" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
waitfor test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
waitfor wmctrl -m

# The program with its window's library in a folder of its own, where its log goes, started in a
# web site's picture folder.
mkdir -p "$HOME/Tarvolin" "$HOME/Homepage/Bilder"
cp "$BUILD/app/tarvolin" "$BUILD/app/libtarvolin_window.so" "$HOME/Tarvolin/"
for name in Bild.JPG bild.jpg Logo.GIF "Urlaub am Meer.jpg" Hintergrund.Png; do
    : >"$HOME/Homepage/Bilder/$name"
done
(cd "$HOME/Homepage/Bilder" && exec "$HOME/Tarvolin/tarvolin") &
pids+=($!)
waitfor xdotool search --onlyvisible --name Kleinbuchstaben
main=$(xdotool search --onlyvisible --name Kleinbuchstaben | head -1)
waitfor xdotool windowactivate --sync "$main"

# The drive list has the focus; Tab goes on to the folder list, Enter chooses its folder.
xdotool key Tab Return
mkdir -p docs
# Before the run the file list marks Bild.JPG, whose lower-case name is taken; the mouse on it
# shows what becomes of it. The file list stands at 2880, 120 twips of a 7515 twips wide window.
X=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
Y=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
WIDTH=$(xwininfo -id "$main" | awk '/Width:/ {print $2}')
HEIGHT=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
left=$((X + WIDTH * 2880 / 7515)) top=$((Y + WIDTH * 120 / 7515))
sleep 1
xdotool mousemove $((left + 30)) $((top + 8))
sleep 2
import -window root -crop $((WIDTH))x$((HEIGHT))+$((X))+$((Y)) +repage docs/vorschau.png
xdotool mousemove 0 0

# "groß" and "Go !" share the letter: the first Alt+G goes to "groß" without choosing it, the
# second to "Go !", and the space bar presses it; the run is in lower case.
xdotool key alt+g alt+g space
waitfor xdotool search --onlyvisible --name '^Hinweis$'
xdotool key Return
waitfor sh -c "! xdotool search --onlyvisible --name '^Hinweis$'"
import -window "$main" -frame docs/hauptfenster.png

xdotool key alt+i
waitfor xdotool search --onlyvisible --name '^Info zum Programm Tarvolin$'
info=$(xdotool search --onlyvisible --name '^Info zum Programm Tarvolin$' | head -1)
import -window "$info" docs/infofenster.png
xdotool key alt+z
waitfor xdotool search --onlyvisible --name Kleinbuchstaben
xdotool key alt+e
waitfor sh -c "! kill -0 ${pids[-1]}"
echo "screenshots: docs/vorschau.png docs/hauptfenster.png docs/infofenster.png"
