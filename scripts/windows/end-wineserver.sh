#!/usr/bin/env bash
# Ends the wineserver of a prefix and waits for it, then removes the folder of its socket, which
# Wine leaves in the temporary folder: named after the prefix's device and inode, so that only
# this prefix's goes.
#   scripts/windows/end-wineserver.sh PREFIX
prefix=$1
[ -d "$prefix" ] || exit 0
WINEPREFIX=$prefix wineserver -k 2>/dev/null
WINEPREFIX=$prefix wineserver -w 2>/dev/null
server=server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")
for dir in /tmp/wine-*/"$server" "${TMPDIR:-/tmp}"/wine-*/"$server" "/tmp/.wine-$(id -u)/$server"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"
    rmdir "$(dirname "$dir")" 2>/dev/null
done
exit 0
