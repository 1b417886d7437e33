#!/usr/bin/env bash
# Rebuilds the shipped "Morvain.book" from a file of games in PGN with SAN
# moves: every game is cut to its first moves, the program's own
# "createopenbook" keeps the openings that end balanced, and the new book is
# checked to load before it replaces the old one. The shipped book comes
# from scripts/games.pgn, the default.
#
#   scripts/build-book.sh [games.pgn] [moves per game, default 10]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
games=$(realpath "${1:-$root/scripts/games.pgn}")
moves=${2:-10}
program="$root/build/morvain"
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/Morvain.config" "$work/"

# One line of move text per game, cut after the given number of moves; the
# tag lines and the result go. Games shorter than that are kept whole.
awk -v moves="$moves" '
    function flush(   n, i, t, kept, line) {
        if (text == "")
            return
        n = split(text, t, " ")
        if (t[n] == "1-0" || t[n] == "0-1" || t[n] == "1/2-1/2" || t[n] == "*")
            n--
        kept = n < 3 * moves ? n : 3 * moves
        line = ""
        for (i = 1; i <= kept; i++)
            line = line (i > 1 ? " " : "") t[i]
        if (kept > 0)
            print line "\n"
        text = ""
    }
    { sub(/\r$/, "") }
    /^\[/ { next }
    /^$/ { flush(); next }
    { text = text (text == "" ? "" : " ") $0 }
    END { flush() }
' "$games" > "$work/openings.pgn"

cd "$work"
built=$(printf 'createopenbook openings.pgn\nquit\n' | "$program" textmode)
summary=$(grep -E '^[0-9]+ entries loaded and [0-9]+ skipped$' <<<"$built") \
    || { echo "the book was not built:" >&2; grep -i -A1 'FAILED' <<<"$built" >&2; exit 1; }
entries=${summary%% *}

# The new book must load at start with every line.
loaded=$(printf 'quit\n' | "$program" textmode | grep -E '^[0-9]+ entries loaded$' || true)
[ "$loaded" = "$entries entries loaded" ] || { echo "the new book does not load: $loaded" >&2; exit 1; }

cp Morvain.book "$root/Morvain.book"
echo "Morvain.book: $summary, $moves moves a game from $(basename "$games")"
