#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A paste larger than the program's memory, as a user meets it: the program
# runs under a limit of its address space (ulimit -v), a pet is added, ten
# million characters are put on the X clipboard (xclip) and pasted with Ctrl+V
# in a real X server, then on the X selection and pasted with the middle
# button. The text itself fits in the limit, its layout (some 70 bytes a
# character) does not: the text box's probe of that memory must refuse each paste before the
# text goes in, with the report "Out of memory." (not one of work after a done
# action), the field keep what was typed, and the program go on: Display
# shows both pets, Esc ends it with status 0.
#   paste_memory_e2e.sh PROGRAM [LIMIT_KB [PASTE_BYTES]]
# Exits with status 77 (skipped) for a program built with the address
# sanitizer, whose shadow memory needs far more address space than any limit
# the test could set, and whose allocator aborts where memory runs out.
set -euo pipefail
program=$1
limit_kb=${2:-900000}
paste_bytes=${3:-10000000}

if [[ $(ldd "$program" 2>/dev/null) == *libasan* ]]; then
  echo "paste_memory_e2e: skipped: $program is built with the address sanitizer"
  exit 77
fi

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
for tool in xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (package $tool)"; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  if [[ -n ${app:-} ]]; then kill "$app" 2>/dev/null || true; fi
  if [[ -n ${clip:-} ]]; then kill "$clip" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM

fail() { echo "paste_memory_e2e: $*"; cat "$work/app.log"; exit 1; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Waits for the report of a refused paste (a second window titled as the
# main one), closes it with Enter and checks that the program goes on.
report_closed() {  # $1: the paste, as the failures name it
  local report
  for _ in $(seq 600); do
    [[ $(visible '^Pet Shop$') -ge 2 ]] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended during the $1"
    sleep 0.1
  done
  [[ $(visible '^Pet Shop$') -ge 2 ]] || fail "no report of the refused $1"
  # The report's text, copied from the box with Ctrl+C.
  report=
  for _ in $(seq 40); do
    xdotool key ctrl+c
    report=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | head -c 200) || true
    [[ $report == Run-time* ]] && break
    sleep 0.1
  done
  [[ $report == $'Run-time error:\n\nOut of memory.' ]] ||
    fail "the $1 was not refused before the text went in; the report: \"$report\""
  xdotool key Return
  sleep 0.3
  kill -0 "$app" 2>/dev/null || fail "the program ended after the report of the $1"
}

(ulimit -v "$limit_kb" && exec "$program") >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window \"Pet Shop\" did not appear"
xdotool windowfocus --sync "$window"
xdotool type --delay 15 'Rex'
xdotool key Return
xdotool type --delay 15 'Bo'

head -c "$paste_bytes" /dev/zero | tr '\0' p >"$work/clip"
xclip -quiet -selection clipboard -i "$work/clip" 2>/dev/null &
clip=$!
sleep 0.5  # xclip owns the clipboard once it has read its file
xdotool key ctrl+v
report_closed "paste"

# The same through the X selection and the middle button, on Pet Name
# (at 168,57 in the window at the layout's scale of 1).
kill "$clip" 2>/dev/null || true
xclip -quiet -selection primary -i "$work/clip" 2>/dev/null &
clip=$!
sleep 0.5
xdotool mousemove --window "$window" 168 57 click 2
report_closed "middle-button paste"

# The typed text stays and the window still draws and works: add it, then
# Display shows two pets, one box after the other.
xdotool windowfocus --sync "$window"
xdotool key Return
sleep 0.2
xdotool key alt+d
for pet in 1 2; do
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pet Information$' | head -n1) ||
    fail "no box for pet $pet"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  for _ in $(seq 100); do
    [[ $(visible '^Pet Information$') -eq 0 ]] && break
    sleep 0.05
  done
done
sleep 0.3
[[ $(visible '^Pet Information$') -eq 0 ]] || fail "more boxes than pets"
kill -0 "$app" 2>/dev/null || fail "the program ended during Display"

xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end on Esc"
wait "$app" || status=$?
app=
[[ $status -eq 0 ]] || fail "the program ended with status $status"
echo "paste_memory_e2e: refused by the layout's probe, reported, two pets shown, status 0"
