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

# shellcheck source-path=SCRIPTDIR
. "$here/atspi_bus.sh"
atspi_require pyatspi || exit 1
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

# One session bus for the program and the reader.
export PROGRAM=$program HERE=$here WORK=$work
# shellcheck disable=SC2016 # expanded by the inner shell
atspi_session 120 '
  set -euo pipefail
  for kind in short long; do
    /usr/bin/python3 "$HERE/read_message_box.py" "$kind" "$PROGRAM" "$WORK/app.log"
  done
'
echo "message box read through AT-SPI: ok"
