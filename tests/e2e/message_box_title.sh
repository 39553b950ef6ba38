#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The message box's title as the window manager draws it: under openbox, in
# a real X server, the title bar of a pet's box must show "Pet Information"
# whole, pixel for pixel as openbox draws that title on a window wide enough
# for it, with the program's font set by a qt6ct theme at 9 points (and
# without one) and openbox's title font at its Debian default (sans 8 bold)
# and larger. The title's pixels are what changes in the bar when the title
# is replaced by a blank one, so that the bar's gradient and its buttons
# drop out.
#   message_box_title.sh SHOW_MESSAGE_BOX
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)

for tool in openbox xmessage xdotool xprop xwininfo import convert compare; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing (packages openbox x11-utils xdotool imagemagick)"; exit 1; }
done
compgen -G "/usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so" >/dev/null ||
  { echo "the qt6ct platform theme is missing (package qt6ct)"; exit 1; }

# shellcheck source-path=SCRIPTDIR
. "$here/xvfb.sh"
work=$(mktemp -d)
openbox_pid=
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR
export XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -p "$XDG_CONFIG_HOME/qt6ct" "$work/themed" "$work/plain"
cat >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf" <<'EOF'
[Appearance]
style=Fusion
[Fonts]
general="DejaVu Sans,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
fixed="DejaVu Sans Mono,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
EOF

fail() {
  echo "e2e: $*"
  exit 1
}

# Waits (10 s at most) until `$1` succeeds; polled, as a person would look again.
wait_for() {
  local end=$((SECONDS + 10))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

# The window titled "Pet Information", into $id. Looked for again while
# windows come and go (a search that meets a window being destroyed fails).
found() { id=$(xdotool search --onlyvisible --name '^Pet Information$' 2>/dev/null | head -1) && [[ -n $id ]]; }
active_is() { [[ $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null) == *"$(printf '0x%x' "$1")" ]]; }

# The title bar of client window $1 on the screen, into $2: once two looks
# in a row agree on where it is and what it shows, so that a move, a resize
# or a redraw under way is not taken half done.
grab_bar() {
  local id=$1 out=$2
  bar=
  wait_for same_bar "$id" "$out" || fail "the title bar of $id did not settle"
}
# The bar's place on the screen, into $bar: the client window and its frame.
bar_place() {
  local x='' y='' w='' l='' r='' t=''
  eval "$(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
         /Width:/ {print "w=" $2}')"
  read -r l r t _ <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  local value
  for value in "$x" "$y" "$w" "$l" "$r" "$t"; do
    [[ $value =~ ^-?[0-9]+$ ]] || return 1  # not framed yet
  done
  bar="$((w + l + r))x$t+$((x - l))+$((y - t))"
}
same_bar() {
  local id=$1 out=$2 before=$bar
  bar_place "$id" || return 1
  import -window root -crop "$bar" +repage "$out.next.png" 2>/dev/null || return 1
  if [[ $bar == "$before" && -e $out ]] && ! differs "$out" "$out.next.png"; then
    return 0
  fi
  mv "$out.next.png" "$out"
  return 1
}
# The count of pixels that differ: ImageMagick 6 prints it alone ("0"),
# ImageMagick 7.1.2 (Debian unstable) with its share after it ("0 (0)").
differs() {
  local count
  count=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [[ ${count%% *} != 0 ]]
}

# The pixels of the title openbox draws for client window $1, trimmed to
# their box, into $2.png. The two looks, with the title and without it, are
# taken again (five times at most) when the window moved or changed its size
# between them, as a busy machine may leave a box's last resize for later.
title_pixels() {
  local id=$1 out=$2 place tries
  wait_for active_is "$id" || fail "window $id did not become active"
  for ((tries = 0; tries < 5; ++tries)); do
    xdotool set_window --name "Pet Information" "$id"
    grab_bar "$id" "$out.with.png"
    place=$bar
    xdotool set_window --name " " "$id"
    wait_for redrawn "$out" || fail "openbox did not redraw the title of $id"
    grab_bar "$id" "$out.without.png"
    if [[ $bar == "$place" ]]; then
      convert "$out.with.png" "$out.without.png" -compose difference -composite -colorspace gray \
        -threshold 8% -trim +repage "$out.png"
      return 0
    fi
  done
  fail "window $id kept moving"
}
redrawn() {
  bar_place "$id" || return 1
  import -window root -crop "$bar" +repage "$1.without.png" 2>/dev/null || return 1
  differs "$1.with.png" "$1.without.png"
}

# One case: openbox with its title font at $1 points, the program with the
# qt6ct theme ($2 = themed) or without one (plain).
check() {
  local size=$1 theme=$2 reference id app width
  local dir=$work/$theme-$size
  mkdir -p "$dir"
  sed "/<font place=\"ActiveWindow\">/,/<\/font>/ s|<size>[0-9]*</size>|<size>$size</size>|" \
    /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
  # Openbox runs its start-up command once it manages windows.
  openbox --config-file "$dir/rc.xml" --startup "touch $dir/ready" >"$dir/openbox.log" 2>&1 &
  openbox_pid=$!
  wait_for test -e "$dir/ready" || fail "openbox did not start"

  xmessage -title "Pet Information" -geometry 700x60 "a window as wide as any title" 2>/dev/null &
  reference=$!
  wait_for found || fail "no reference window"
  title_pixels "$id" "$dir/whole"
  kill "$reference"
  wait "$reference" 2>/dev/null || true

  if [[ $theme == themed ]]; then
    QT_QPA_PLATFORMTHEME=qt6ct "$program" short >"$dir/app.log" 2>&1 &
  else
    "$program" short >"$dir/app.log" 2>&1 &
  fi
  app=$!
  wait_for found || { cat "$dir/app.log"; fail "no box"; }
  title_pixels "$id" "$dir/box"
  width=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
  kill "$app"
  wait "$app" 2>/dev/null || true
  kill "$openbox_pid"
  wait "$openbox_pid" 2>/dev/null || true
  openbox_pid=

  local whole_size box_size
  whole_size=$(identify -format %wx%h "$dir/whole.png")
  box_size=$(identify -format %wx%h "$dir/box.png")
  if [[ $whole_size != "$box_size" ]] || differs "$dir/whole.png" "$dir/box.png"; then
    fail "title font $size pt, $theme: the box ($width px wide) draws its title in $box_size px," \
      "not whole as in $whole_size px"
  fi
  echo "e2e: title font $size pt, $theme: the box is $width px wide, its title whole ($box_size px)"
}

check 8 themed   # Debian's openbox default, sans 8 bold
check 10 themed  # a larger title font than the program's own
check 8 plain
echo "message box title under openbox: ok"
