#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys typed ahead into the message boxes, in a real X server under openbox,
# while every core is busy: one burst of keys from Alt+D on, sent before the
# window manager has given the first box the focus, and one burst into a box
# that has it. Each Enter closes one box, the next opens, and the letters
# after the last box land in Pet Name; no key is lost or reaches the window
# while a box is open. Repeated, at several speeds.
#   type_ahead_e2e.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$1
rounds=${2:-10}

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/pet_window.sh"
for tool in xdotool xclip xprop openbox; do
  command -v "$tool" >/dev/null || { echo "type-ahead e2e: $tool is missing"; exit 1; }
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
fail() { echo "type-ahead e2e: $*"; cat "$work/app.log"; exit 1; }

pw_start_wm
pw_start
xdotool type --delay 0 'Rex'
xdotool key Return
xdotool type --delay 0 'Tom'
xdotool key Return

failed=0
for kind in "0 opening" "12 opening" "60 opening" "0 focused"; do
  read -r delay when <<<"$kind"
  lost=0
  for ((round = 1; round <= rounds; ++round)); do
    pw_wait_active "$window" || fail "the window did not get the focus back"
    keys=(alt+d Return Return M a x)
    if [[ $when == focused ]]; then
      xdotool key alt+d
      box=$(pw_find 'Pet Information') || fail "no box after Alt+D"
      pw_wait_active "$box" || fail "the box did not get the focus"
      keys=(Return Return M a x)
    fi
    spin_start
    xdotool key --delay "$delay" "${keys[@]}"
    spin_stop
    # Done once Max is in Pet Name; a box left open holds it back.
    text=$(pw_field_settles_at Max)
    if [[ $text != Max ]]; then
      lost=$((lost + 1))
      echo "type-ahead e2e: round $round: $(pw_boxes | wc -l) boxes open, Pet Name \"$text\" 30 s on"
      # Close what is left open and start the next round from an empty field.
      while box=$(pw_boxes | head -n1) && [[ -n $box ]]; do
        xdotool windowactivate --sync "$box" key Return
        sleep 0.2
      done
    fi
    xdotool windowactivate --sync "$window" key alt+c
  done
  echo "type-ahead e2e: into a box $when, ${delay} ms a key: Max missing after $lost of $rounds bursts"
  [[ $lost -eq 0 ]] || failed=1
done

# The Enters that closed the boxes added nothing.
got=$(pw_shown_pets | sed 's/^Pet Name: //' | paste -sd, -)
[[ $got == 'Rex,Tom' ]] || { echo "type-ahead e2e: the pets are \"$got\", not \"Rex,Tom\""; failed=1; }
pw_end
[[ $failed -eq 0 ]] || { cat "$work/app.log"; exit 1; }
echo "type-ahead e2e: passed"
