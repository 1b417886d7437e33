#!/usr/bin/env bash
# On a virtual 96 dpi desktop: watches a game set up from a position, stops
# it, drops the side to move's a-pawn one square by hand so that the computer
# thinks (at the hour-long clock level), and clicks PREV and NEXT in turn
# every 0.15 s while it does. The buttons are refused with a message and the
# boards stay as they are; STOP ends the search and its move is played, PREV
# then takes it back, and leaving saves LastGame.pgn. The script fails when
# the program ends on its way or a step does not happen. Screenshots go to
# build/screenshots/: search-stopped-replay, search-refused, search-stopped,
# search-taken-back.
#
#   scripts/replay-during-search.sh
source "$(dirname "$0")/desktop.sh"

file_menu=20
level_menu=118
watch_game=3
hour_level=14

cat > setup.pgn <<'PGN'
[]
[]
[FEN "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 4 8"]

8. h7h6 h2h3
9. g7g6 g2g3
PGN

fail() {
  echo "$1" >&2
  cat program.log >&2
  exit 1
}
running() { kill -0 "$program" 2>/dev/null || fail "the program has ended"; }
replies() { grep -c '^move ' Morvain.log || true; }
# The six buttons above the board, BEGIN 0 to END 5.
button() { xdotool mousemove --window "$window" $((18 + 144 + 48 * $1 + 24)) $((menubar + 36)) click 1; }

start_program
menu $level_menu $hour_level
menu $file_menu $watch_game
xdotool key ctrl+a
xdotool type --delay 40 "setup.pgn"
xdotool key Return
sleep 1
xdotool key Return # the notice about the level of the analysis
sleep 0.3
button 2 # STOP, after Black's first move
sleep 1
shot search-stopped-replay

# White's a-pawn by hand: the computer thinks for Black.
drag a2 a3
sleep 0.5
for _ in $(seq 10); do
  button 1 # PREV
  sleep 0.15
  button 4 # NEXT
  sleep 0.15
  running
done
shot search-refused
[ "$(replies)" -eq 0 ] || fail "the search was over before the buttons were tried"
xdotool key Return # the refusal
sleep 0.3

button 2 # STOP ends the search; its move is played
wait_for_reply 1 || fail "no move after STOP"
running
shot search-stopped
button 1 # PREV takes the computer's move back
sleep 1
shot search-taken-back
running

# The close box, then Yes to the question: the game is saved.
wmctrl -c "Morvain v1.51"
sleep 1
xdotool key Return
wait "$program" || fail "the program did not end cleanly"
program=""
grep -q a2a3 LastGame.pgn || fail "LastGame.pgn does not hold the game"
grep '^move ' Morvain.log
cat LastGame.pgn
