#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads a pet's message box through the AT-SPI accessibility bus, as a screen
# reader does, in a real X server: the box's text must be the whole message
# as shown (a NUL shown as its picture, nothing after it lost), with a text
# interface whose lines are the lines as laid out, in the one view of a short
# box and a long, scrolling one alike. In the long one, a screen
# reader's keystroke listener must get every press and release of the
# keypad's review keys typed through the X server, which still scroll. Then
# presses OK through the bus, which must end the program with status 0.
# Once with a short name and once with a long one (the view scrolls).
#   message_box_atspi.sh SHOW_MESSAGE_BOX
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing (package dbus)"; exit 1; }
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "AT-SPI is missing (package at-spi2-core)"; exit 1; }
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); import pyatspi' 2>/dev/null ||
  { echo "the Atspi bindings are missing (packages python3-gi gir1.2-atspi-2.0 python3-pyatspi)"; exit 1; }
command -v xmodmap >/dev/null || { echo "xmodmap is missing (package x11-xserver-utils)"; exit 1; }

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
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0

# One session bus for the program and the reader; the AT-SPI bus in it.
export PROGRAM=$program HERE=$here WORK=$work
# shellcheck disable=SC2016 # expanded by the inner shell
timeout 120 dbus-run-session -- bash -c '
  set -euo pipefail
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
  launcher=$!
  trap "kill $launcher 2>/dev/null || true" EXIT
  for kind in short long; do
    /usr/bin/python3 "$HERE/read_message_box.py" "$kind" "$PROGRAM" "$WORK/app.log"
  done
'
echo "message box read through AT-SPI: ok"
