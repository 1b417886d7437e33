#!/usr/bin/env bash
# scripts/format.sh --check in a tree without git, with standard input open
# and silent as a terminal's: it finds the C++ files itself (build and hidden
# folders left out), fails on a file that is not formatted and on no file at
# all, and never reads standard input.
#
#   FormatCheckTest.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No git repository is found, whatever lies above the folder.
export GIT_DIR="$work/no-git"
mkdir -p "$work/scripts"
cp "$source_dir/scripts/format.sh" "$work/scripts/"
cp "$source_dir/.clang-format" "$work/"

# Standard input that stays open and never says a word: a FIFO this script
# holds open for writing too.
mkfifo "$work/input"
exec 3<>"$work/input"

failures=0
# expect STATUS TEXT: runs the check; its status and output must match.
expect() {
    local want=$1 text=$2 output status
    output=$(timeout 60 "$work/scripts/format.sh" --check 2>&1 <&3)
    status=$?
    if [ "$status" -eq 124 ]; then
        echo "FAIL: the check waited on standard input"
        failures=$((failures + 1))
    elif [ "$want" = 0 ] && [ "$status" -ne 0 ] || [ "$want" != 0 ] && [ "$status" -eq 0 ]; then
        echo "FAIL: status $status where $want was wanted; output: $output"
        failures=$((failures + 1))
    elif [[ "$output" != *"$text"* ]]; then
        echo "FAIL: the output does not say '$text': $output"
        failures=$((failures + 1))
    fi
}

expect 1 "no C++ file found"

mkdir -p "$work/engine" "$work/build-asan" "$work/.cache"
printf 'int x;\n' >"$work/engine/Good.cpp"
printf 'int  y;\n' >"$work/build-asan/Generated.cpp"
printf 'int  z;\n' >"$work/.cache/Stale.h"
expect 0 ""

printf 'int  x;\n' >"$work/engine/Bad.h"
expect 1 "engine/Bad.h"

[ "$failures" -eq 0 ] && echo "format check outside git: passed"
exit "$failures"
