#!/usr/bin/env bash
# Installs what is missing, builds the program alone in Release (test.sh
# builds the tests and the timing programs in the same directory) and starts
# it in the repository (the window by default; "textmode" or "xboard" are
# passed on).
source "$(dirname "$0")/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)" --target morvain >/dev/null
cd "$root"
exec build/morvain "$@"
