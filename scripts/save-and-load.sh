#!/usr/bin/env bash
# On a virtual 96 dpi desktop: plays a few moves in the real program, saves
# the game through the File menu, quits through the close box (answering Yes),
# starts the program again and loads the game back, then watches it and opens
# the level window. Screenshots go to build/screenshots/: saved-before,
# loaded-after, watch-mode, level-window.
#
#   scripts/save-and-load.sh
source "$(dirname "$0")/desktop.sh"

# Menu titles in the bar, and item positions within their menus.
file_menu=20
level_menu=118
load_game=2
watch_game=3
save_game=5
custom_level=15

start_program
drag e2 e4
wait_for_reply 1
drag g1 f3
wait_for_reply 2
drag f1 c4
wait_for_reply 3
shot saved-before

menu $file_menu $save_game
xdotool key ctrl+a
xdotool type --delay 40 "saved"
xdotool key Return
sleep 1
[ -f saved.pgn ] || { echo "saved.pgn was not written" >&2; exit 1; }

# The close box, as the window manager passes it on; then Yes to the question.
wmctrl -c "Morvain v1.51"
sleep 1
xdotool key Return
wait "$program" || true
program=""
[ -f LastGame.pgn ] || { echo "LastGame.pgn was not written" >&2; exit 1; }
cat saved.pgn

start_program
menu $file_menu $load_game
xdotool key ctrl+a
xdotool type --delay 40 "saved.pgn"
xdotool key Return
sleep 1.5
shot loaded-after

menu $file_menu $watch_game
xdotool key ctrl+a
xdotool type --delay 40 "saved.pgn"
xdotool key Return
sleep 1
xdotool key Return # the notice about the level of the analysis
sleep 1
shot watch-mode
# Back to playing: the Watch Game menu is the first in its bar.
menu $file_menu 5

menu $level_menu $custom_level
shot level-window
