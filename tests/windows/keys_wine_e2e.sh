#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program for Windows under Wine, on Windows' own platform, in a private
# X server under openbox, keys sent through the X server: Enter held in Pet
# Name adds one pet (Wine turns the server's repeats into WM_KEYDOWN with the
# key's previous state set, which the toolkit reads as a repeat) and Enter
# pressed twice back to back adds two. Idle and with every core spinning,
# ROUNDS rounds each. The rows one-display and two-displays (Displays typed
# ahead in one burst, then Max) are not run unless asked for (ROWS="..."):
# under Wine, keys sent at once after Alt+D are lost and the first box stays
# open (at 100 ms a key they arrive); the key layer does nothing on Windows.
#   keys_wine_e2e.sh ZIP [ROUNDS]    ZIP: the portable zip
set -euo pipefail
zip=$(realpath "$1")
rounds=${2:-2}
here=$(dirname "$(realpath "$0")")
# shellcheck source-path=SCRIPTDIR
. "$here/../e2e/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$here/../e2e/pet_window.sh"
for tool in wine wineserver xdotool xclip xprop openbox; do
  command -v "$tool" >/dev/null || { echo "wine keys e2e: $tool is missing"; exit 1; }
done
[[ -f $zip ]] || { echo "wine keys e2e: no $zip (build the target portable_zip)"; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
unset WINEPATH
cleanup() {
  pw_cleanup
  wineserver -k 2>/dev/null || true
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  spin_stop
  { echo "wine keys e2e: $*"; cat "$work/app.log" 2>/dev/null; } >&2
  exit 1
}
xvfb_start || exit 1
pw_start_wm
"$here/wine_prefix.sh" "$WINEPREFIX"
(cd "$WINEPREFIX/drive_c" && cmake -E tar xf "$zip")
folder=$WINEPREFIX/drive_c/$(basename "$zip" .zip)
[[ -f $folder/petshop.exe ]] || fail "no petshop.exe in the zip"
wineserver -p
# The program, as pet_window.sh starts it.
cat >"$work/petshop" <<EOF
#!/bin/sh
exec wine "$folder/petshop.exe"
EOF
chmod +x "$work/petshop"
program=$work/petshop

pets() { pw_shown_pets | sed 's/^Pet Name: //' | tr -d '\r' | paste -sd, -; }
spin() { [[ $busy == no ]] || spin_start; }

round() {
  local got text
  case $1 in
    held)
      xdotool type --delay 20 Rex
      spin; xdotool keydown Return; sleep 1.5; xdotool keyup Return; spin_stop
      sleep 0.3
      got=$(pets); [[ $got == Rex ]] || echo "the pets are \"$got\", not \"Rex\""
      ;;
    twice)
      xdotool type --delay 20 Ann
      spin; xdotool key --delay 0 Return Return; spin_stop
      sleep 0.3
      got=$(pets); [[ $got == Ann, ]] || echo "the pets are \"$got\", not \"Ann,\""
      ;;
    one-display|two-displays)
      local keys=(alt+d Return Return M a x)
      [[ $1 == two-displays ]] && keys=(alt+d Return Return alt+d Return Return M a x)
      xdotool type --delay 20 Rex; xdotool key Return
      xdotool type --delay 20 Tom; xdotool key Return
      spin; xdotool key --delay "${DELAY:-0}" "${keys[@]}"; spin_stop
      text=$(pw_field_settles_at Max)
      [[ $text == Max ]] || { echo "$(pw_boxes | wc -l) boxes open, Pet Name \"$text\" after 30 s"; return; }
      xdotool key alt+c
      got=$(pets); [[ $got == Rex,Tom ]] || echo "the pets are \"$got\", not \"Rex,Tom\""
      ;;
  esac
}

failed=0
read -ra rows <<<"${ROWS:-held twice}"
for row in "${rows[@]}"; do
  for busy in no yes; do
    passed=0
    for ((r = 1; r <= rounds; ++r)); do
      pw_start
      why=$(round "$row") || why=${why:-"it could not go on"}
      if [[ -z $why ]]; then passed=$((passed + 1)); else echo "wine keys e2e: $row (busy $busy) round $r: $why"; fi
      if [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then pw_end; fi
      app=
    done
    echo "wine keys e2e: $row (busy $busy): $passed of $rounds rounds"
    [[ $passed -eq $rounds ]] || failed=1
  done
done
[[ $failed -eq 0 ]] || exit 1
echo "wine keys e2e: passed"
