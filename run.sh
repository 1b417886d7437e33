#!/usr/bin/env bash
# Installs what is missing, builds Morvain in Release and starts it in the
# repository (the window by default; "textmode" or "xboard" are passed on).
source "$(dirname "$0")/scripts/setup.sh"
build build -DCMAKE_BUILD_TYPE=Release >/dev/null
cd "$root"
exec build/morvain "$@"
