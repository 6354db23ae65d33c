#!/bin/sh
# Starts the program from its own folder, where it keeps its log; the launcher may be reached
# through a symbolic link.
exec "$(dirname "$(readlink -f "$0")")/../lib/tarvolin/tarvolin" "$@"
