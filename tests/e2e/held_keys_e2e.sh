#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys held down in a real X server under openbox, with the server's own
# auto-repeat, while every core is busy: a key held in the window acts once,
# a held Enter in a box closes one box after another and nothing more, and a
# key pressed twice, back to back, acts twice. The pets are read back from
# Display Pets.
#   held_keys_e2e.sh PROGRAM
set -euo pipefail
program=$1

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/pet_window.sh"
for tool in xdotool xclip xprop openbox; do
  command -v "$tool" >/dev/null || { echo "held keys e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  pw_cleanup
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM

failed=0
fail() { echo "held keys e2e: $*"; cat "$work/app.log"; exit 1; }
pw_start_wm

# Holds KEYS for 1.5 s (the server repeats after 660 ms, then every 40 ms)
# while every core spins.
hold() {
  spin_start
  xdotool keydown "$1"
  sleep 1.5
  xdotool keyup "$1"
  spin_stop
}

# Set-up steps, then what a person does, then the pets Display must show.
# A step is `type TEXT`, `key KEYS...`, `hold KEYS`, `boxes` (Display Pets,
# and wait until its first box has the focus) or `twice KEY` (two presses
# back to back while every core spins).
cases=(
  'Enter held in Pet Name|type Rex|hold Return|Rex'
  'Alt+A held in Animal Type|type Tom;key Tab;type Cat|hold alt+a|Tom'
  'Space held on Add Pet|type Max;key Tab Tab Tab Tab|hold space|Max'
  'Enter held through three boxes|type A;key Return;type B;key Return;type C;key Return;boxes|hold Return|A,B,C'
  'Alt+D held|type Ann;key Return|hold alt+d|Ann'
  'Enter pressed twice at once|type Ann|twice Return|Ann,'
)

step() {
  local verb=${1%% *} rest=${1#* }
  case $verb in
    type) xdotool type --delay 0 "$rest" ;;
    key) read -ra keys <<<"$rest"; xdotool key --delay 0 "${keys[@]}" ;;
    hold) hold "$rest" ;;
    twice) spin_start; xdotool key --delay 0 "$rest" "$rest"; spin_stop ;;
    boxes)
      xdotool key alt+d
      box=$(pw_find 'Pet Information') || fail "no box after Alt+D"
      pw_wait_active "$box" || fail "the box did not get the focus"
      ;;
  esac
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name setup action expected <<<"$entry"
  pw_start
  IFS=';' read -ra steps <<<"$setup"
  for s in "${steps[@]}"; do step "$s"; done
  step "$action"
  sleep 0.3  # the last key's own effect (a box opening) shows before the read
  # A held Alt+D leaves its box open: it is read as part of the display.
  shown=()
  if [[ $action == 'hold alt+d' ]]; then
    while box=$(pw_find 'Pet Information' 3); do
      shown+=(opened)
      pw_wait_active "$box" || fail "$name: the box did not get the focus"
      xdotool key Return
      for _ in $(seq 100); do grep -qx "$box" < <(pw_boxes) || break; sleep 0.05; done
    done
    [[ ${#shown[@]} -eq 1 ]] || { echo "held keys e2e: $name: ${#shown[@]} boxes opened, not 1"; failed=1; }
  fi
  got=$(pw_shown_pets | sed 's/^Pet Name: //' | paste -sd, -)
  if [[ $got == "$expected" ]]; then
    echo "held keys e2e: $name: ok"
  else
    echo "held keys e2e: $name: the pets are \"$got\", not \"$expected\""
    failed=1
  fi
  pw_end
done
# A letter held in a text box still types again and again.
pw_start
hold x
text=$(pw_field_text)
if [[ $text =~ ^xxxxx+$ ]]; then
  echo "held keys e2e: a letter held in Pet Name: ok (${#text} characters)"
else
  echo "held keys e2e: a letter held in Pet Name gives \"$text\", not a run of x"
  failed=1
fi
pw_end
[[ $failed -eq 0 ]] || { cat "$work/app.log"; exit 1; }
echo "held keys e2e: passed"
