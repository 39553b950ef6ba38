#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Adds and clears pets with keys through a real X server while a listener
# on the AT-SPI accessibility bus records what a screen reader is told
# (focus_after_clear.py checks it), then ends the program with Esc.
#   focus_after_clear_atspi.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

command -v xdotool >/dev/null || { echo "xdotool is missing (package xdotool)"; exit 1; }
# shellcheck source-path=SCRIPTDIR
. "$here/atspi_bus.sh"
atspi_require atspi || exit 1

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

export PROGRAM=$program HERE=$here WORK=$work
# shellcheck disable=SC2016 # expanded by the inner shell
atspi_session 120 '
  set -euo pipefail
  "$PROGRAM" >"$WORK/app.log" 2>&1 &
  app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Pet Shop\$" | head -n1) ||
    { echo "the window \"Pet Shop\" did not appear"; cat "$WORK/app.log"; exit 1; }
  xdotool windowfocus --sync "$window"
  if ! /usr/bin/python3 "$HERE/focus_after_clear.py"; then
    echo "program output:"; cat "$WORK/app.log"
    exit 1
  fi
  xdotool key Escape
  status=0
  timeout 10 tail --pid="$app" -f /dev/null || { echo "the program did not end on Esc"; exit 1; }
  wait "$app" || status=$?
  [[ $status -eq 0 ]] || { echo "the program ended with status $status"; exit 1; }
'
echo "focus after Add and Clear on the AT-SPI bus: ok"
