#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real screen reader (Orca, with Speech Dispatcher's dummy module) on a
# private X server with openbox: keys through the X server add and clear
# pets, and Orca's log must show that it said "Pet Name text." after each
# Add and Clear (from Animal Type with the fields empty and filled, and from
# a button), as after any focus move.
#   orca_speech.sh PROGRAM [LOG]      (LOG: where to keep Orca's log)
set -euo pipefail
program=$1
keep=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in xdotool openbox speech-dispatcher dbus-run-session orca; do
  command -v "$tool" >/dev/null || { echo "orca speech: $tool is missing"; exit 1; }
done

# shellcheck source-path=SCRIPTDIR
. "$here/xvfb.sh"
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
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# Orca speaks through the dispatcher started below, never one it would
# start itself with the machine's own settings (and leave running).
export SPEECHD_CMD=/bin/false

export PROGRAM=$program HERE=$here WORK=$work KEEP=$keep
# shellcheck disable=SC2016 # expanded by the inner shell
timeout 150 dbus-run-session -- bash -c '
  set -euo pipefail
  log=$WORK/orca.log
  pids=()
  trap "kill \${pids[*]} 2>/dev/null || true" EXIT
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
  pids+=($!)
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
  "$PROGRAM" >"$WORK/app.log" 2>&1 &
  pids+=($!)

  failures=0
  mark=0
  # Waits until Orca says $1 after the mark (10 s at most).
  said() {
    timeout 10 grep -q -m1 -F "SPEECH OUTPUT: '\''$1'\''" <(tail -n +"$((mark + 1))" -f "$log")
  }
  expect() {
    if said "$2"; then
      echo "orca speech: $1: Orca said \"$2\""
    else
      echo "orca speech: $1: Orca did not say \"$2\"; it said:"
      tail -n +"$((mark + 1))" "$log" | grep -o "SPEECH OUTPUT: .*" | sed "s/^/  /"
      failures=$((failures + 1))
    fi
  }
  set_mark() { mark=$(wc -l <"$log"); }
  # On a busy machine the accessibility bridge of the toolkit can register
  # after the window first took the focus, and then Orca hears of no focus:
  # the window is activated once more, as a user would do it.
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

  set_mark; xdotool key Tab; said "Animal Type text."
  set_mark; xdotool key alt+a
  expect "Alt+A in Animal Type, empty fields" "Pet Name text."

  set_mark; xdotool type --delay 20 Rex; xdotool key Tab; said "Animal Type text."
  xdotool type --delay 20 Dog; said "g "
  set_mark; xdotool key alt+a
  expect "Alt+A in Animal Type" "Pet Name text."

  set_mark; xdotool type --delay 20 Rex; xdotool key Tab; xdotool type --delay 20 Dog
  xdotool key Tab Tab Tab; said "Add Pet push button."
  set_mark; xdotool key alt+c
  expect "Alt+C on Add Pet" "Pet Name text."

  if [[ -n $KEEP ]]; then cp "$log" "$KEEP"; fi
  [[ $failures -eq 0 ]]
'
echo "orca speech: ok"
