#!/usr/bin/env bash
# On a virtual 96 dpi desktop: loads a game in which White mates at once,
# mates the computer with the mouse and takes the mating move back, plays on;
# then watches a game, stops it with Black to move and leaves Watch Game, so
# that the computer answers for Black. Screenshots go to build/screenshots/:
# mated, taken-back, watch-stopped, watch-left.
#
#   scripts/take-back-and-watch.sh
source "$(dirname "$0")/desktop.sh"

file_menu=20
action_menu=165
load_game=2
watch_game=3
take_back=1

cat > mate.pgn <<'PGN'
[]
[Black "Morvain v1.51"]

1. e2e4 e7e5
2. f1c4 b8c6
3. d1h5 g8f6
PGN

start_program
menu $file_menu $load_game
xdotool key ctrl+a
xdotool type --delay 40 "mate.pgn"
xdotool key Return
sleep 1.5
drag h5 f7
sleep 1.5
shot mated
xdotool key Return # the result
sleep 0.5
menu $action_menu $take_back
sleep 1
shot taken-back
# The person plays on; the computer answers.
drag d2 d3
wait_for_reply 1

# Watch the mating game: STOP after its first move, Black to move, then leave.
menu $file_menu $watch_game
xdotool key ctrl+a
xdotool type --delay 40 "mate.pgn"
xdotool key Return
sleep 1
xdotool key Return # the notice about the level of the analysis
sleep 0.3
# STOP is the third of the buttons above the board.
xdotool mousemove --window "$window" $((18 + 72 * 2 + 72 * 2 * 2 / 3 + 12 + 18)) $((menubar + 72 - 54 + 18)) click 1
sleep 1
shot watch-stopped
menu $file_menu 5 # Exit from Watch Game, the fifth entry of the first menu
wait_for_reply 2
shot watch-left
grep '^move ' Morvain.log
