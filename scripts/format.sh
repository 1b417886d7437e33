#!/usr/bin/env bash
# Applies the repository's .clang-format to every C++ file of the repository;
# with --check, changes nothing and fails when a file is not formatted.
#
#   scripts/format.sh [--check]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The format is that of clang-format 14; other versions break lines differently.
formatter=$(command -v clang-format-14 || true)
[ -n "$formatter" ] || { echo "clang-format-14 is missing" >&2; exit 1; }

# The files git tracks; outside a git work tree (a source archive, a machine
# without git) those of the source folders, build folders and hidden ones
# left out.
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . \( -path './build*' -o -path './.*' -o -path './runs' \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort)
fi
# With no file clang-format would read standard input instead.
((${#files[@]})) || { echo "format.sh: no C++ file found under $root" >&2; exit 1; }

if [ "${1:-}" = "--check" ]; then
    "$formatter" --dry-run --Werror "${files[@]}" </dev/null
else
    "$formatter" -i "${files[@]}" </dev/null
fi
