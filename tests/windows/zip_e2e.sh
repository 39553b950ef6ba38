#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Unpacks the portable zip into a new Wine prefix that sees nothing of the
# host but its own C: drive, starts the program there on Windows' own
# platform, in a private X server with a window manager, and uses it as a
# person would with real keys: the window "Pet Shop" appears, a pet typed
# and added with Enter shows in its box after Alt+D (its text copied with
# Ctrl+A, Ctrl+C), the box closes on Enter, and Esc ends the program with
# status 0.   zip_e2e.sh ZIP [SCREENSHOT_DIR]
set -euo pipefail
zip=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
shots=${2:+$(realpath "$2")}
# shellcheck source-path=SCRIPTDIR
. "$here/../e2e/xvfb.sh"
for tool in wine xdotool xclip openbox; do
  command -v $tool >/dev/null || { echo "zip_e2e: $tool is missing"; exit 1; }
done
[[ -f $zip ]] || { echo "zip_e2e: no $zip (build the target portable_zip)"; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
unset WINEPATH
app='' wm=''
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [[ -n $wm ]] && kill "$wm" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "zip_e2e: $*"
  cat "$work/app.log" 2>/dev/null
  exit 1
}
xvfb_start || exit 1
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
wm_ready=no
for _ in $(seq 400); do  # the window manager owns the screen once it runs
  [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]] && wm_ready=yes && break
  sleep 0.05
done
[[ $wm_ready == yes ]] || fail "openbox did not start: $(cat "$work/openbox.log")"

"$here/wine_prefix.sh" "$WINEPREFIX"
(cd "$WINEPREFIX/drive_c" && cmake -E tar xf "$zip")
folder=$(basename "$zip" .zip)
[[ -f $WINEPREFIX/drive_c/$folder/petshop.exe ]] || fail "no $folder/petshop.exe in the zip"
# Only C: is left: the Qt and MinGW folders of the build machine are out of
# reach, so the program runs on what the zip carries or not at all.
rm -f "$WINEPREFIX"/dosdevices/[d-z]:
cd "$WINEPREFIX/drive_c"
wine "C:\\$folder\\petshop.exe" >"$work/app.log" 2>&1 &
app=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window \"Pet Shop\" did not appear"
# Typing starts once the window has the focus, as a user sees it.
active=no
for _ in $(seq 100); do
  xdotool windowactivate "$window" 2>/dev/null || true
  [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]] && active=yes && break
  sleep 0.05
done
[[ $active == yes ]] || fail "the window did not get the focus"
if [[ -n $shots ]]; then
  sleep 1  # the picture only: the window drawn and its frame around it
  import -frame -window "$window" "$shots/petshop-window-wine.png"
fi
xdotool type --delay 20 'Rex'
xdotool key Tab
xdotool type --delay 20 'Dog'
xdotool key Tab
xdotool type --delay 20 'Beagle'
xdotool key Tab
xdotool type --delay 20 'Brown'
xdotool key Return alt+d
timeout 20 xdotool search --sync --onlyvisible --name '^Pet Information$' >/dev/null ||
  fail "no \"Pet Information\" box after Enter, Alt+D"
# no activation by hand: the box takes the focus as it opens
xdotool key ctrl+a ctrl+c
# The box's text, whose lines end in CR LF; Wine hands them to X as LF.
expected=$'Pet Name: Rex\n\nAnimal Type: Dog\nBreed: Beagle\nColor: Brown'
copied=
for _ in $(seq 50); do
  copied=$(xclip -o -selection clipboard 2>/dev/null) && [[ $copied == "$expected" ]] && break
  sleep 0.1
done
[[ $copied == "$expected" ]] || fail "the box says $(printf %q "$copied")"
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Pet Information$' >/dev/null 2>&1 || break
  sleep 0.05
done
xdotool search --onlyvisible --name '^Pet Information$' >/dev/null 2>&1 &&
  fail "the box did not close on Enter"
xdotool windowactivate --sync "$window"
xdotool key Escape
timeout 20 tail --pid="$app" -f /dev/null || fail "the program did not end on Esc"
status=0
wait "$app" || status=$?
app=
[[ $status -eq 0 ]] || fail "exit status $status after Esc, not 0"
echo "zip_e2e: $(basename "$zip") ran from a new prefix: window, pet, box, Esc"
