#!/usr/bin/env bash
# On a virtual 96 dpi desktop: random input to the window for a while, by
# default 30 minutes of the ThreadSanitizer build. Clicks on the replay
# buttons, squares, menus and dialogs, drags between squares, keys and file
# names typed into the file chooser, with a few saved games at hand for Watch
# and Analyse. The program is started again whenever it has ended (a quit
# answered Yes). At the end it prints the starts, the actions and the
# sanitizer's reports, those with a frame of the program's own code apart;
# the reports and a screenshot a minute are kept in build/random-input/.
#
#   scripts/random-input.sh [minutes] [release]
source "$(dirname "$0")/desktop.sh"
# Windows come and go under the input: a command that misses one is no
# reason to stop.
set +e

minutes=${1:-30}
out="$root/build/random-input"
rm -rf "$out"
mkdir -p "$out"
if [ "${2:-}" = release ]; then
  export MORVAIN_PROGRAM="$root/build/morvain"
else
  build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAIN_SANITIZE=thread -DMORVAIN_BUILD_BENCH=OFF >/dev/null
  export MORVAIN_PROGRAM="$root/build-tsan/morvain"
  export TSAN_OPTIONS="halt_on_error=0 suppressions=$root/tests/tsan.supp log_path=$out/tsan"
fi

cp "$root/scripts/games.pgn" games.pgn
cat > setup.pgn <<'PGN'
[]
[]
[FEN "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 4 8"]

8. h7h6 h2h3
9. g7g6 g2g3
10. a7a6 a2a3
PGN
cat > ten.pgn <<'PGN'
[]
[]

1. e2e4 e7e5
2. g1f3 b8c6
3. f1b5 a7a6
4. b5a4 g8f6
5. e1g1 f8e7
PGN
files=(setup.pgn ten.pgn games.pgn saved.pgn)
keys=(Return Escape Tab space Up Down Left Right y n BackSpace ctrl+a)

pick() { echo $((RANDOM % $1)); }
pause() { sleep "0.$((5 + RANDOM % 25))"; }
alive() { [ -n "$program" ] && kill -0 "$program" 2>/dev/null; }

# click_in WINDOW BUTTON: a click at a random point of a window.
click_in() {
  local WIDTH=0 HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 0
  ((WIDTH > 0 && HEIGHT > 0)) || return 0
  xdotool mousemove --window "$1" "$(pick "$WIDTH")" "$(pick "$HEIGHT")" click "$2" 2>/dev/null || true
}

square() { printf '%s%d' "$(printf "\\$(printf '%03o' $((97 + $(pick 8))))")" $((1 + $(pick 8))); }

action() {
  local r active
  r=$(pick 100)
  active=$(xdotool getactivewindow 2>/dev/null || echo "$window")
  if ((r < 25)); then
    # One of the six replay buttons above the board.
    xdotool mousemove --window "$window" $((18 + 144 + 48 * $(pick 6) + 24)) $((menubar + 36)) click 1 2>/dev/null
  elif ((r < 45)); then
    drag "$(square)" "$(square)" 2>/dev/null
  elif ((r < 60)); then
    # A menu of the installed bar and an entry of it, or nothing.
    xdotool mousemove --window "$window" $((10 + $(pick 320))) $((menubar / 2)) click 1 2>/dev/null
    sleep 0.2
    for _ in $(seq "$(pick 16)"); do xdotool key Down; done
    if (($(pick 4) == 0)); then xdotool key Escape; else xdotool key Return; fi
  elif ((r < 70)); then
    click_in "$active" $((1 + 2 * $(pick 2)))
  elif ((r < 80)); then
    xdotool key "${keys[$(pick ${#keys[@]})]}"
  elif ((r < 86)); then
    xdotool key ctrl+a
    xdotool type --delay 10 "${files[$(pick ${#files[@]})]}"
    xdotool key Return
  elif ((r < 92)); then
    sleep $((1 + $(pick 3)))
  elif ((r < 94)); then
    wmctrl -c "Morvain v1.51" 2>/dev/null || true
  else
    # Right-click on a square: the editor empties it.
    xdotool mousemove --window "$window" "$(square_x "$(pick 8)")" "$(square_y "$(pick 8)")" click 3 2>/dev/null
  fi
}

starts=0
actions=0
# How the program's runs ended: 0 after a quit, 66 when the sanitizer reported.
declare -A ends
end=$((SECONDS + minutes * 60))
next_shot=$((SECONDS + 60))
while ((SECONDS < end)); do
  if ! alive; then
    if [ -n "$program" ]; then
      wait "$program" 2>/dev/null
      status=$?
      ends[$status]=$((${ends[$status]:-0} + 1))
      cp program.log "$out/program-$starts.log"
    fi
    starts=$((starts + 1))
    if ! start_program; then
      kill "$program" 2>/dev/null
      continue
    fi
  fi
  action
  actions=$((actions + 1))
  pause
  if ((SECONDS >= next_shot)); then
    import -window root "$out/minute-$(((SECONDS - end + minutes * 60) / 60)).png"
    next_shot=$((SECONDS + 60))
  fi
done
alive && kill "$program"
wait "$program" 2>/dev/null || true
program=""

# The reports: a report is the program's own when the first frame of one of
# its stacks outside the sanitizer lies in the program itself.
own=0
library=0
for log in "$out"/tsan.*; do
  [ -e "$log" ] || continue
  while IFS= read -r verdict; do
    if [ "$verdict" = own ]; then own=$((own + 1)); else library=$((library + 1)); fi
  done < <(awk '
    /^WARNING: ThreadSanitizer/ { inside = 1; mine = 0; want = 0; next }
    inside && /^  [^ ]/ { want = 1; next }
    inside && want && /^    #[0-9]+ / { if (index($0, "libtsan")) next; want = 0; if (index($0, "(morvain+0x")) mine = 1 }
    /^SUMMARY: ThreadSanitizer/ { if (inside) print (mine ? "own" : "library"); inside = 0 }
  ' "$log")
done
endings=""
for status in "${!ends[@]}"; do endings+=" status $status: ${ends[$status]},"; done
echo "starts: $starts, actions: $actions, ends by quitting or failing:${endings:- none,}" \
  "reports: $((own + library)) ($own in the program's own code, $library in libraries only)"
echo "reports and screenshots: $out"
((own == 0))
