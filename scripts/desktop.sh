# Sourced by the scripts that drive the real program on a virtual desktop: a
# 96 dpi Xvfb screen with a window manager, the program's window found by its
# title, the mouse on its squares and menus, and screenshots.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing xdotool imagemagick openbox wmctrl x11-utils

build build -DCMAKE_BUILD_TYPE=Release >/dev/null
shots="$root/build/screenshots"
mkdir -p "$shots"

# A working directory with the shipped configuration and book.
work=$(mktemp -d)
cp "$root/Morvain.config" "$root/Morvain.book" "$work/"
cd "$work"

# The virtual screen and its window manager; MORVAIN_DISPLAY names another
# display than a random one of :90 to :98.
display=${MORVAIN_DISPLAY:-:$((90 + RANDOM % 9))}
Xvfb "$display" -screen 0 1024x800x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
openbox=$!
program=""
# A program that has ended already must not keep the screen alive.
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$openbox" "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_program: runs build/morvain (or MORVAIN_PROGRAM) here and waits for
# its window, two minutes at most.
start_program() {
  "${MORVAIN_PROGRAM:-$root/build/morvain}" >program.log 2>&1 &
  program=$!
  window=$(timeout 120 xdotool search --sync --name "^Morvain v1.51$" | head -1)
  [ -n "$window" ] || { echo "the window did not appear" >&2; return 1; }
  sleep 1.5
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  # The panel fills the window below the menu bar: its height is the panel's 666.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  menubar=$((HEIGHT - 666))
}

# square_x FILE, square_y RANK: the centre of a square (a1 = 0 0), board not turned.
square_x() { echo $((18 + $1 * 72 + 36)); }
square_y() { echo $((menubar + 72 + (7 - $1) * 72 + 36)); }

# drag FROM TO, squares as e2 e4.
drag() {
  local ff=$(($(printf '%d' "'${1:0:1}") - 97)) fr=$((${1:1:1} - 1))
  local tf=$(($(printf '%d' "'${2:0:1}") - 97)) tr=$((${2:1:1} - 1))
  local x0 y0 x1 y1
  x0=$(square_x $ff); y0=$(square_y $fr); x1=$(square_x $tf); y1=$(square_y $tr)
  xdotool mousemove --window "$window" "$x0" "$y0" mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" $((x0 + (x1 - x0) * step / 8)) $((y0 + (y1 - y0) * step / 8))
    sleep 0.03
  done
  xdotool mouseup 1
}

# wait_for_reply N: waits until the log holds N engine replies.
wait_for_reply() {
  for _ in $(seq 200); do
    [ "$(grep -c '^move ' Morvain.log 2>/dev/null)" -ge "$1" ] && { sleep 0.6; return 0; }
    sleep 0.1
  done
  echo "the computer did not answer" >&2
  return 1
}

# menu X DOWNS: opens the menu whose title is at X in the bar and picks the
# item DOWNS steps down (separators are skipped).
menu() {
  xdotool mousemove --window "$window" "$1" $((menubar / 2)) click 1
  sleep 0.4
  for _ in $(seq "$2"); do xdotool key Down; done
  xdotool key Return
  sleep 0.6
}

# shot NAME: the whole screen into build/screenshots/NAME.png.
shot() {
  sleep 0.5
  import -window root "$shots/$1.png"
  echo "$shots/$1.png"
}
