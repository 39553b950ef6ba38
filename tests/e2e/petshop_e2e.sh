#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the built program in a real X server as a user would: types a pet
# with real key events, adds it with Enter, shows it with Alt+D, closes the
# box, and leaves with Esc, which must end the program with status 0.
# Then starts it again, adds a pet, and closes the window as its title bar
# does, which must end the program with status 0 too.
#   petshop_e2e.sh PROGRAM CLOSE_WINDOW_TOOL
set -euo pipefail
program=$1
close_window=$2

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (package xdotool)"; exit 1; }

work=$(mktemp -d)
cleanup() {
  if [[ -n ${app:-} ]]; then kill "$app" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM

"$program" >"$work/app.log" 2>&1 &
app=$!

fail() { echo "e2e: $*"; cat "$work/app.log"; exit 1; }
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window \"Pet Shop\" did not appear"
xdotool windowfocus --sync "$window"
sleep 0.2

xdotool type --delay 15 'Rex'
xdotool key Tab
xdotool type --delay 15 'Dog'
xdotool key Tab
xdotool type --delay 15 'Beagle'
xdotool key Tab
xdotool type --delay 15 'Brown'
xdotool key Return
sleep 0.2
xdotool key alt+d
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pet Information$' | head -n1) ||
  fail "no \"Pet Information\" box after Alt+D"
sleep 0.3
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Pet Information$' >/dev/null 2>&1 || break
  sleep 0.05
done
xdotool search --onlyvisible --name '^Pet Information$' >/dev/null 2>&1 &&
  fail "the box did not close on Enter"

# One pet was added: a second Display shows exactly one box again.
xdotool windowfocus --sync "$window"
xdotool key alt+d
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pet Information$' | head -n1) ||
  fail "no box on the second Display"
xdotool windowfocus --sync "$box"
xdotool key Escape
sleep 0.3
xdotool search --onlyvisible --name '^Pet Information$' >/dev/null 2>&1 &&
  fail "a second box appeared for one pet"

xdotool windowfocus --sync "$window"
xdotool key Escape
ended() {  # waits for the program to end with status 0
  local status=0
  timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end on $1"
  wait "$app" || status=$?
  app=
  [[ $status -eq 0 ]] || fail "exit status $status after $1, not 0"
}
ended Esc

"$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window did not appear the second time"
xdotool windowfocus --sync "$window"
xdotool type --delay 15 'Tom'
xdotool key Return
sleep 0.2
"$close_window" "$window" || fail "could not send the close request"
ended "a close by the title bar"
echo "e2e: passed"
