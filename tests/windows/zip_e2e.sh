#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Unpacks the portable zip into a new Wine prefix that sees nothing of the
# host but its own C: drive, starts the program there on Windows' own
# platform, in a private X server with a window manager, and uses it as a
# person would with real keys: the window "Pet Shop" appears, a pet typed
# and added with Enter shows in its box after Alt+D (its text copied with
# Ctrl+A, Ctrl+C), the box closes on Enter, and Esc ends the program with
# status 0. The zip carries the licences of all it holds; --version, --help
# and a bad option, started with no console, show their text in a message
# box. zip_e2e.sh ZIP [SCREENSHOT_DIR]   (PETSHOP_READ_MESSAGE_BOX: the
# test's read_message_box.exe)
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

# The licences: the program's, and for each program and DLL in the zip the
# licence its README names, the texts those refer to, and where the
# toolkit's source is; text files as Windows reads them (CR LF).
licenses=$folder/licenses
for text in "$folder/LICENSE.txt" "$licenses"/*.txt; do
  ! grep -qv $'\r$' "$text" || fail "$text has lines that do not end in CR LF"
done
grep -q '^MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the program's MIT licence"
readme=$licenses/README.txt
[[ -f $readme ]] || fail "the zip has no $readme"
while IFS= read -r -d '' binary; do
  grep -qF "$(basename "$binary")" "$readme" || fail "$readme says nothing of $binary"
done < <(find "$folder" \( -iname '*.dll' -o -iname '*.exe' \) -print0)
while IFS= read -r named; do
  [[ -f $licenses/$named ]] || fail "$readme names $named, which the zip does not hold"
done < <(grep -oE '[A-Za-z0-9.+_-]+\.txt' "$readme" | grep -vx 'LICENSE.txt' | sort -u)
while IFS= read -r text; do
  [[ -f $licenses/$text.txt ]] || fail "a copyright file refers to $text, which the zip does not hold"
done < <(cat "$licenses"/*-copyright.txt | tr -d '\r' |
         grep -oE '/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+_-]' | sed 's|.*/||' | sort -u)
# has FILE PATTERN WHAT: FILE holds a line matching PATTERN, else WHAT fails.
has() { grep -qE "$2" "$1" 2>/dev/null || fail "$1 lacks $3"; }
has "$licenses/LGPL-3.txt" 'GNU LESSER GENERAL PUBLIC LICENSE' "the LGPL's title"
has "$licenses/LGPL-3.txt" 'Version 3, 29 June 2007' "the LGPL's version 3"
has "$licenses/GPL-3.txt" 'Version 3, 29 June 2007' "the GPL's version 3"
runtime=$(grep -A4 '^libstdc++-6.dll' "$readme" | grep -oE '[A-Za-z0-9.+_-]+-copyright\.txt' | head -n1)
has "$licenses/${runtime:-none}" 'GCC RUNTIME LIBRARY EXCEPTION' "the C++ runtime's GCC Runtime Library Exception"
has "$licenses/${runtime:-none}" 'Version 3\.1' "the GCC Runtime Library Exception's version 3.1"
has "$readme" 'https://snapshot\.debian\.org/package/qt6-base/[0-9][^/ ]*/' "where the toolkit's source is"
has "$readme" '"apt-get source qt6-base=[0-9][^"]*"' "how to fetch the toolkit's source"
echo "zip_e2e: LICENSE.txt and licenses/ cover every program and DLL of the zip"
wine "C:\\$folder\\petshop.exe" >"$work/app.log" 2>&1 &
app=$!

# The first visible window named $1, looked for every 0.1 s for up to 60 s:
# xdotool's own --sync ends on the X error of a window that vanishes while
# it looks (Wine's own windows come and go).
find_window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

window=$(find_window '^Pet Shop$') ||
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
find_window '^Pet Information$' >/dev/null ||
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

# Help, version and an error as a user with no console has them: started as
# cmd's start does it, without a console or handles of its own, the program
# shows them in a message box named after it; closed with Enter, it ends
# with the status it prints with. (Not when making the picture.)
[[ -n $shots ]] && exit 0
reader=${PETSHOP_READ_MESSAGE_BOX:?the test sets it: tests/windows/read_message_box.exe}
cp "$reader" "$WINEPREFIX/drive_c/read_message_box.exe"
told() {
  local want_status=$1 want_text=$2 status=0 box said
  shift 2
  wine start /wait "C:\\$folder\\petshop.exe" "$@" >>"$work/app.log" 2>&1 &
  app=$!
  box=$(find_window '^petshop$') ||
    fail "petshop.exe $* showed no box"
  said=$(wine 'C:\read_message_box.exe' petshop | tr -d '\r') || fail "no box of petshop.exe $* to read"
  [[ $said == "$want_text"* ]] || fail "petshop.exe $*: the box says $(printf %q "$said")"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  timeout 30 tail --pid="$app" -f /dev/null || fail "petshop.exe $* did not end when its box closed"
  wait "$app" || status=$?
  app=
  [[ $status -eq $want_status ]] || fail "petshop.exe $* ended with $status, not $want_status"
  echo "zip_e2e: petshop.exe $* showed $(printf %q "${said%%$'\n'*}")... in its box, status $status"
}
told 0 $'petshop 1.0.0\nCopyright (C) 2026 The Pet Shop developers\nLicense MIT: ' --version
told 0 $'Usage: petshop [options]\n' --help
told 1 $'petshop: Unknown option \'frobnicate\'.\npetshop --help: Displays help on commandline options.' \
  --frobnicate
