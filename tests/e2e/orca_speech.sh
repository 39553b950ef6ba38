#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real screen reader (Orca, with Speech Dispatcher's dummy module) on a
# private X server with openbox, keys through the X server. First a pet of
# about 2,400 characters is added and displayed: Orca's flat review (the
# keypad's keys, Num Lock off) must read the line of OK as "OK" alone, find
# no line below it, and read the line above it as a line of the pet shown
# in the view, and, once the
# view is scrolled to its end, reach its last line, "Color: Brown". Then
# pets are added and cleared: Orca's log must show that it said "Pet Name
# text." after each Add and Clear from Animal Type (fields empty and
# filled) and from a button, as after any focus move; and, where the focus
# was in Pet Name already (Enter, Alt+A, Alt+C; its text selected or not),
# the program's announcement that the fields were emptied and where the
# focus is, on a toolkit that passes announcements (Qt 6.8 on). With Qt 6.4
# the reader says nothing there (see the README); what it said is shown.
# Orca 43 (Debian 12), 48 (Debian 13) and 51 (unstable) word some things
# differently; each wording is accepted where they differ.
#   orca_speech.sh PROGRAM [LOG]      (LOG: where to keep Orca's log)
set -euo pipefail
program=$1
keep=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in xdotool xclip openbox speech-dispatcher dbus-run-session orca; do
  command -v "$tool" >/dev/null || { echo "orca speech: $tool is missing"; exit 1; }
done

# shellcheck source-path=SCRIPTDIR
. "$here/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$here/atspi_bus.sh"
atspi_require atspi || exit 1
work=$(mktemp -d)
cleanup() {
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM
# A home and runtime directory of its own: Orca's settings, the speech socket.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/speech-dispatcher"
chmod 700 "$XDG_RUNTIME_DIR"
# Orca speaks through the dispatcher started below, never one it would
# start itself with the machine's own settings (and leave running).
export SPEECHD_CMD=/bin/false

# The toolkit the program runs on: announcements came with Qt 6.8.
qt_core=$(ldd "$program" | awk '/libQt6Core\.so/ { print $3 }')
qt_version=$(readlink -f "$qt_core" | sed -n 's/.*libQt6Core\.so\.\([0-9.]*\)$/\1/p')
[[ -n $qt_version ]] || { echo "orca speech: the program's Qt version is not known"; exit 1; }
announces=no
if [[ $(printf '%s\n' 6.8.0 "$qt_version" | sort -V | head -n1) == 6.8.0 ]]; then
  announces=yes
fi
echo "orca speech: Qt $qt_version, announcements: $announces"

export PROGRAM=$program HERE=$here WORK=$work KEEP=$keep ANNOUNCES=$announces
# shellcheck disable=SC2016 # expanded by the inner shell
atspi_session 150 '
  set -euo pipefail
  log=$WORK/orca.log
  pids=()
  # The log of Orca kept where asked, whatever the outcome.
  trap "kill \${pids[*]} 2>/dev/null || true; if [[ -n \$KEEP ]]; then cp \"\$log\" \"\$KEEP\"; fi" EXIT
  openbox >"$WORK/openbox.log" 2>&1 &
  pids+=($!)
  speech-dispatcher --run-single --timeout 0 --config-dir "$HERE/speechd" \
    --communication-method unix_socket --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" \
    --log-dir "$WORK" >"$WORK/speechd.log" 2>&1 &
  pids+=($!)
  for ((tries = 0; tries < 100; ++tries)); do
    [[ -S $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock ]] && break
    sleep 0.1
  done
  : >"$log"
  /usr/bin/python3 "$HERE/run_orca.py" "$log" >"$WORK/orca.out" 2>&1 &
  pids+=($!)
  timeout 20 grep -q -m1 "SPEECH OUTPUT: .Screen reader on" <(tail -n +1 -f "$log") ||
    { echo "orca speech: Orca did not start"; tail -n 20 "$log" "$WORK/orca.out"; exit 1; }

  failures=0
  mark=0
  # Waits until Orca says one of its arguments after the mark (20 s at most:
  # a busy machine); Orca 51 says them without their final full stop.
  said() {
    local patterns=() text
    for text in "$@"; do
      patterns+=(-e "SPEECH OUTPUT: '\''$text'\''" -e "SPEECH OUTPUT: '\''${text%.}'\''")
    done
    timeout 20 grep -q -m1 -F "${patterns[@]}" <(tail -n +"$((mark + 1))" -f "$log")
  }
  # The same, for an extended regular expression.
  said_like() {
    timeout 20 grep -q -m1 -E "SPEECH OUTPUT: '\''$1'\''" <(tail -n +"$((mark + 1))" -f "$log")
  }
  spoken() { tail -n +"$((mark + 1))" "$log" | grep -o "SPEECH OUTPUT: .*" | sed "s/^/  /"; }
  expect() {
    local what=$1
    shift
    if said "$@"; then
      echo "orca speech: $what: Orca said \"$1\""
    else
      echo "orca speech: $what: Orca did not say \"$1\"; it said:"
      spoken
      failures=$((failures + 1))
    fi
  }
  set_mark() { mark=$(wc -l <"$log"); }
  # Starts the program and waits until Orca presents its window. On a busy
  # machine the accessibility bridge of the toolkit can register after the
  # window first took the focus, and then Orca hears of no focus: the window
  # is activated once more, as a user would do it.
  start_program() {
    set_mark
    "$PROGRAM" >>"$WORK/app.log" 2>&1 &
    app=$!
    pids+=("$app")
    if ! said "Pet Name text."; then
      window=$(xdotool search --onlyvisible --name "^Pet Shop\$" | head -n1)
      set_mark
      xdotool windowactivate --sync "$window"
      said "Pet Name text." || {
        echo "orca speech: Orca did not present the window; it said:"
        grep -o "SPEECH OUTPUT: .*" "$log" | sed "s/^/  /"
        exit 1
      }
    fi
  }
  start_program

  # Typing echoes each letter: Orca 43 as "x ", Orca 48 as "x".
  echoed() { said "$1 " "$1"; }
  type_text() { xdotool type --delay 20 "$1"; echoed "${1: -1}"; }

  # A long pet, pasted (typing it would take minutes): 300 words.
  words=$(for ((i = 0; i < 300; ++i)); do printf "Rex%04d " "$i"; done)
  printf "%s" "$words" | xclip -selection clipboard
  set_mark; xdotool key ctrl+v; xdotool key Tab; said "Animal Type text."
  type_text Dog
  set_mark; xdotool key Tab; said "Breed text."; type_text Beagle
  set_mark; xdotool key Tab; said "Color text."; type_text Brown
  set_mark; xdotool key alt+a; said "Pet Name text."
  set_mark; xdotool key alt+d
  # The alert, its text, then the focus: OK.
  said "OK push button." "OK button." || {
    echo "orca speech: Orca did not present the box; it said:"; spoken; exit 1; }
  # Flat review from OK, the focus: its line, then the line above it.
  set_mark; xdotool key KP_Up
  expect "flat review, the line of OK" "OK"
  # No line below OK: the next line (KP_9) stays on it, the current one reads OK.
  set_mark; xdotool key KP_Prior KP_Up
  expect "flat review, no line below OK" "OK"
  if spoken | grep -q "SPEECH OUTPUT: .Rex"; then
    echo "orca speech: flat review reads a line of the pet below OK:"; spoken
    failures=$((failures + 1))
  fi
  set_mark; xdotool key KP_Home
  if said_like "Rex[0-9]{4}.*"; then
    line=$(spoken | tail -n1)
    echo "orca speech: flat review, the line above OK:$line"
    if [[ $line == *OK* ]]; then
      echo "orca speech: the line above OK holds OK"
      failures=$((failures + 1))
    fi
  else
    echo "orca speech: flat review, the line above OK: no line of the pet; Orca said:"
    spoken
    failures=$((failures + 1))
  fi
  # Scrolled to the end with a key of the box; flat review left and
  # entered again, read anew.
  set_mark; xdotool key ctrl+End KP_Subtract; said "Leaving flat review."
  set_mark; xdotool key KP_Subtract; said "Entering flat review."
  set_mark; xdotool key KP_Up
  expect "flat review at the end, the line of OK" "OK"
  set_mark; xdotool key KP_Home
  expect "flat review at the end, the line above OK" "Color: Brown"
  # OK closes the box; the focus is back in Pet Name.
  set_mark; xdotool key Return; said "Pet Name text."

  set_mark; xdotool key Tab; said "Animal Type text."
  set_mark; xdotool key alt+a
  expect "Alt+A in Animal Type, empty fields" "Pet Name text."

  set_mark; type_text Rex; xdotool key Tab; said "Animal Type text."
  type_text Dog
  set_mark; xdotool key alt+a
  expect "Alt+A in Animal Type" "Pet Name text."

  set_mark; type_text Rex; xdotool key Tab; type_text Dog
  xdotool key Tab Tab Tab; said "Add Pet push button." "Add Pet button."
  set_mark; xdotool key alt+c
  expect "Alt+C on Add Pet" "Pet Name text."

  # The focus in Pet Name already: no focus move to present. What Orca said
  # up to the Tab that follows is what the person heard.
  in_pet_name() {
    local what=$1
    shift
    set_mark
    "$@"
    if [[ $ANNOUNCES == yes ]]; then
      expect "$what" "Fields emptied. Focus in Pet Name."
    fi
    xdotool key Tab; said "Animal Type text."
    if [[ $ANNOUNCES == no ]]; then
      echo "orca speech: $what (no announcements on this Qt): Orca said:"
      spoken | grep -v "Animal Type text." || echo "  (nothing)"
    fi
    set_mark; xdotool key shift+Tab; said "Pet Name text."
  }
  set_mark; type_text Rex
  in_pet_name "Enter in Pet Name" xdotool key Return
  set_mark; type_text Rex
  in_pet_name "Alt+A in Pet Name" xdotool key alt+a
  set_mark; type_text Rex
  in_pet_name "Alt+C in Pet Name" xdotool key alt+c
  set_mark; type_text Rex; xdotool key ctrl+a; said_like "[^']*selected[^']*"
  in_pet_name "Alt+C in Pet Name, its text selected" xdotool key alt+c
  in_pet_name "Alt+C in Pet Name, empty fields" xdotool key alt+c

  xdotool key Return

  [[ $failures -eq 0 ]]
'
echo "orca speech: ok"
