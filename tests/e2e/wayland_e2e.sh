#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window under a Wayland compositor that leaves the decoration to the
# client (weston, drawn into an X window on Xvfb, driven through the X server
# as a person does): a click on the Maximise button of the title bar the
# toolkit draws leaves the window as it was, the program running with every
# pet it had, and no protocol error; a second click is a click on Maximise
# again, not on Restore.
#   wayland_e2e.sh PROGRAM
set -euo pipefail
program=$1

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/weston.sh"
for tool in weston xdotool convert import; do
  command -v "$tool" >/dev/null || { echo "wayland e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app=
cleanup() {
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  weston_stop
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "wayland e2e: $*"; grep -v "^\[" "$work/app.log"; exit 1; }
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_start || exit 1

weston_start petshop-wayland || fail "weston did not start"

WAYLAND_DISPLAY=petshop-wayland QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$program" >"$work/app.log" 2>&1 &
app=$!
# Whether the newest window has the keyboard: the compositor's last keyboard
# enter went to its surface, after the window was made.
newest_focused() {
  awk '/get_xdg_surface/ { match($0, /wl_surface[@#][0-9]+/); newest = substr($0, RSTART, RLENGTH) }
       /wl_keyboard[@#][0-9]+\.enter/ { match($0, /wl_surface[@#][0-9]+/); focus = substr($0, RSTART, RLENGTH) }
       /get_xdg_surface/ { focus = "" }
       END { exit !(newest != "" && focus == newest) }' "$work/app.log"
}
running() { kill -0 "$app" 2>/dev/null; }
# The frame of the window on the screen, WIDTHxHEIGHT+X+Y: where the screen
# has the window background's colour (the title bar's too).
frame() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -fill black +opaque '#efefef' -format '%@' info: 2>/dev/null
}
for _ in $(seq 200); do
  [[ $(frame) =~ ^[4-9][0-9]{2}x ]] && break
  running || fail "the program ended before its window was shown"
  sleep 0.05
done
before=$(frame)
echo "window frame $before"
[[ $before =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no window on the screen"
width=${BASH_REMATCH[1]} left=${BASH_REMATCH[3]} top=${BASH_REMATCH[4]}

# Two pets, typed into the focused window.
xdotool type --delay 20 'Rex'
xdotool key Tab; xdotool type --delay 20 'Dog'
xdotool key Return
xdotool type --delay 20 'Tom'
xdotool key Tab; xdotool type --delay 20 'Cat'
xdotool key Return

# weston moves its pointer by the motion it sees, from where it last saw the
# X pointer: to the far corner and back to the origin puts it at the top
# left of the screen, and the next motion then lands where it is aimed. The
# Maximise button is the second from the right in the title bar, 18 pixels
# square, 8 pixels and the 18 of the close button and 5 between them from the
# frame's right edge, halfway down the 30-pixel title bar.
xdotool mousemove 999 699; xdotool mousemove 0 0
xdotool mousemove "$((left + width - 40))" "$((top + 15))"
xdotool click 1
# The request the click sends; the compositor's answer comes before the keys
# below are read.
for _ in $(seq 100); do
  grep -q 'set_maximized' "$work/app.log" && break
  running || break
  sleep 0.05
done
grep -q 'set_maximized' "$work/app.log" || fail "the click on Maximise did not reach the window"
# The withdrawn request leaves the window, in the toolkit's eyes too, as it
# was: a second click asks to maximise again (and is withdrawn again). Were
# the window still maximised to the toolkit, the button would act as Restore
# (and be drawn as one) until the compositor next configured the window. The
# keys below reach the program after this click, so once the boxes they ask
# for are up, the click has been handled.
xdotool click 1

# A third pet, then every pet shown: one box after another, each closed with
# Enter once it is up.
xdotool type --delay 20 'Bob'
xdotool key Tab; xdotool type --delay 20 'Fish'
boxes=$(wl_toplevels)
xdotool key Return alt+d
shown=0
for ((box = 1; box <= 4; ++box)); do
  # Up: a window of its own, which has the keyboard.
  opened=
  for _ in $(seq 100); do
    (($(wl_toplevels) > boxes)) && newest_focused && { opened=1; break; }
    running || fail "the program ended during Display"
    sleep 0.05
  done
  [[ -n $opened ]] || break
  boxes=$(wl_toplevels)
  shown=$box
  xdotool key Return
done
echo "boxes shown: $shown"
[[ $shown -eq 3 ]] || fail "$shown boxes for the three pets"
running || fail "the program ended after Display"
maximise=$(grep -c '\.set_maximized()' "$work/app.log" || true)
restore=$(grep -c '\.unset_maximized()' "$work/app.log" || true)
echo "requests to maximise: $maximise, withdrawals: $restore"
[[ $maximise -eq 2 && $restore -eq 2 ]] ||
  fail "two clicks on Maximise sent $maximise requests to maximise and $restore withdrawals"
after=$(frame)
echo "window frame at the end $after"
[[ $after == "$before" ]] || fail "the window went from $before to $after"
grep -q 'Protocol error\|error [0-9]*:' "$work/app.log" && fail "a protocol error"
echo "wayland e2e: passed"
