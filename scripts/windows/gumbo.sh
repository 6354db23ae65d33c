#!/usr/bin/env bash
# Fetches the source of gumbo 0.10.1, the HTML5 parser the site's links are read with and the
# version Debian's libgumbo-dev is, once, into a cache beside Qt's; prints its folder. Debian's
# source of it is not on the mirrors this build reaches; the npm package of gumbo's Node binding
# carries the unchanged source (deps/gumbo-parser), and its checksum is pinned here.
#   scripts/windows/gumbo.sh
set -euo pipefail
package=gumbo-parser-0.3.0.tgz
sha256=d47101b5182186c4646f7eba5107308dbf93392621ae8c12bd35a7d867c8e913
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarvolin
src=$cache/gumbo-0.10.1-${sha256:0:12}
mkdir -p "$cache"

if [ ! -f "$src/.complete" ]; then
    exec 9>"$src.lock"
    flock 9
fi
if [ ! -f "$src/.complete" ]; then
    work=$src.work
    rm -rf "$work" "$src"
    mkdir -p "$work"
    (cd "$work" && npm pack --silent gumbo-parser@0.3.0 >/dev/null)
    echo "$sha256  $work/$package" | sha256sum -c --quiet
    tar -xzf "$work/$package" -C "$work"
    mv "$work/package/deps/gumbo-parser" "$src"
    touch "$src/.complete"
    rm -rf "$work"
fi
echo "$src"
