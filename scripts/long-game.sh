#!/usr/bin/env bash
# On a virtual 96 dpi desktop: a whole game of at least 40 moves against the
# computer at the shipped level, the person's moves chosen by Debian's
# stockfish and dragged with the mouse. At move 12 the person takes back and
# asks for a hint; at move 20 the game is saved, a new game started and the
# saved one loaded again. Every computer move must come; the script fails
# when one does not. Screenshots go to build/screenshots/: long-game-20,
# long-game-end.
#
#   scripts/long-game.sh [moves]
source "$(dirname "$0")/desktop.sh"
install_missing stockfish

wanted=${1:-40}
file_menu=20
action_menu=165
new_game=1
load_game=2
save_game=5
take_back=1
hint=2

moves=()
# The person's move for the game so far, or "(none)" when it is over.
person_move() {
  printf 'position startpos moves %s\ngo movetime 60\n' "${moves[*]}" |
    (cat; sleep 0.4) | /usr/games/stockfish 2>/dev/null | awk '/^bestmove/ { print $2; exit }'
}
replies() { grep -c '^move ' Morvain.log || true; }
# wait_for N: until the log holds N engine replies, at most a minute.
wait_for() {
  for _ in $(seq 600); do
    [ "$(replies)" -ge "$1" ] && { sleep 0.6; return 0; }
    sleep 0.1
  done
  return 1
}
# The promotion strip stands above files c to f; the queen is its first cell.
choose_queen() { xdotool mousemove --window "$window" $((18 + 144 + 36)) $((menubar + 36)) click 1; }

start_program
done_moves=0
while [ "$done_moves" -lt "$wanted" ]; do
  move=$(person_move)
  [ "$move" = "(none)" ] || [ -z "$move" ] && { echo "the game is over after $done_moves moves"; break; }
  before=$(replies)
  drag "${move:0:2}" "${move:2:2}"
  [ ${#move} -eq 5 ] && { sleep 0.3; choose_queen; }
  moves+=("$move")
  # The person's move may end the game: then the computer has nothing to answer.
  [ "$(person_move)" = "(none)" ] && { done_moves=$((done_moves + 1)); echo "$done_moves. $move, the game is over"; break; }
  if ! wait_for $((before + 1)); then
    shot long-game-stuck
    exit 1
  fi
  reply=$(grep '^move ' Morvain.log | tail -1 | cut -d' ' -f2)
  moves+=("$reply")
  done_moves=$((done_moves + 1))
  echo "$done_moves. $move $reply"

  if [ "$done_moves" -eq 12 ] && [ -z "${taken_back:-}" ]; then
    taken_back=1
    menu $action_menu $take_back
    unset 'moves[${#moves[@]}-1]' 'moves[${#moves[@]}-1]'
    moves=("${moves[@]}")
    done_moves=11
    menu $action_menu $hint
    # The hint's box bears the toolkit's default title, the program's name.
    hint_box=$(xdotool search --sync --name "^morvain$" | head -1)
    sleep 0.5
    xdotool windowactivate --sync "$hint_box" 2>/dev/null || true
    xdotool key Return
    sleep 0.5
    echo "   (taken back, hint asked)"
  fi
  if [ "$done_moves" -eq 20 ] && [ ! -f mid.pgn ]; then
    menu $file_menu $save_game
    xdotool key ctrl+a
    xdotool type --delay 30 "mid"
    xdotool key Return
    sleep 1
    shot long-game-20
    menu $file_menu $new_game
    menu $file_menu $load_game
    xdotool key ctrl+a
    xdotool type --delay 30 "mid.pgn"
    xdotool key Return
    sleep 1.5
    echo "   (saved as mid.pgn, New Game, loaded again)"
  fi
done
shot long-game-end
echo "${#moves[@]} plies on the board; the computer answered every move"
