#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the built program in a real X server the way a fast typist does:
# the keys go out back to back, with no pause between the key that acts and
# the next (each xdotool call takes a few milliseconds). Checks that an access key has clicked
# before the keys after it are read, that keys sent in the same burst as the
# close find an unloaded window (the program ends with status 0, never a
# crash), and that the window's size is fixed for the window manager.
#   keys_e2e.sh PROGRAM
set -euo pipefail
program=$1

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
for tool in xdotool xclip xprop; do
  command -v "$tool" >/dev/null || { echo "keys e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app=
cleanup() {
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM

fail() { echo "keys e2e: $*"; cat "$work/app.log"; exit 1; }
start() {
  "$program" >"$work/app.log" 2>&1 &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
    fail "the window \"Pet Shop\" did not appear"
  xdotool windowfocus --sync "$window"
  sleep 0.2
}
ended() {  # waits for the program to end with status 0
  local status=0
  timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end after $1"
  wait "$app" || status=$?
  app=
  [[ $status -eq 0 ]] || fail "exit status $status after $1, not 0"
}
# The text of the focused text box, through the clipboard.
field_text() {
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c
  sleep 0.2
  timeout 2 xclip -o -selection clipboard 2>/dev/null || true
}

start
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
if ! grep -q 'minimum size: 419 by 224' <<<"$hints" ||
   ! grep -q 'maximum size: 419 by 224' <<<"$hints"; then
  fail "the window's size is not fixed at 419 by 224: $hints"
fi

# Rex, Tab, Dog, Alt+A and at once Tom: Tom starts the next pet.
xdotool type --delay 0 'Rex'
xdotool key Tab
xdotool type --delay 0 'Dog'
xdotool key alt+a
xdotool type --delay 0 'Tom'
sleep 0.3
text=$(field_text)
[[ $text == Tom ]] || fail "after Alt+A and Tom, Pet Name holds \"$text\", not \"Tom\""
# Alt+C and at once typing: what was typed stays.
xdotool key alt+c
xdotool type --delay 0 'Max'
sleep 0.3
text=$(field_text)
[[ $text == Max ]] || fail "after Alt+C and Max, Pet Name holds \"$text\", not \"Max\""

# Keys sent in the same burst as the close reach an unloaded window.
xdotool key --delay 0 Tab Tab Tab Tab Escape space
ended "Esc and Space in one burst on Add Pet"
start
xdotool key --delay 0 Tab Tab Tab Tab Escape Return
ended "Esc and Enter in one burst on Add Pet"
start
xdotool key --delay 0 alt+x alt+a alt+d
ended "Alt+X, Alt+A and Alt+D in one burst"
echo "keys e2e: passed"
