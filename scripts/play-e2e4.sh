#!/usr/bin/env bash
# Starts the real program on a virtual 96 dpi desktop, drags the white pawn
# from e2 to e4 with the mouse, waits for the computer's reply and writes a
# screenshot to build/screenshots/play-e2e4.png.
#
#   scripts/play-e2e4.sh
source "$(dirname "$0")/desktop.sh"
start_program
shot play-start
drag e2 e4
wait_for_reply 1
shot play-e2e4
grep '^move ' Morvain.log
