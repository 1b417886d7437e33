#!/usr/bin/env bash
# Pictures of the window as a person sees it, on a virtual 96 dpi screen:
# the start, a reversed board after a few moves, every piece set and board,
# Watch mode and the board editor. They are written to build/screenshots/.
#
#   scripts/screenshots.sh
source "$(dirname "$0")/setup.sh"
build build -DCMAKE_BUILD_TYPE=Release >/dev/null
out="$root/build/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/Morvain.config" "$root/Morvain.book" "$work/"
cd "$work"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$root/build/morvain_screenshots" "$out"
