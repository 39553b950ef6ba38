#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The running window is tied to its menu entry: under X11 (Xvfb) its WM_CLASS
# is the entry's StartupWMClass and its _NET_WM_ICON holds the sizes a window
# manager draws; under a window manager (openbox) it asks for no maximise and
# is allowed none, and a click on the Maximise button openbox still draws
# leaves it as it is; under Wayland (a headless weston) the app id it sets is
# the entry's name.
# The toolkit's environment still applies: QT_SCALE_FACTOR=2 doubles the
# window.
#   desktop_e2e.sh PROGRAM WINDOW_INFO_TOOL DESKTOP_FILE
set -euo pipefail
program=$1
window_info=$2
desktop_file=$3

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
for tool in xdotool weston openbox xprop; do
  command -v "$tool" >/dev/null || { echo "desktop: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app=
weston=
wm=
cleanup() {
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  if [[ -n $wm ]]; then kill "$wm" 2>/dev/null || true; fi
  if [[ -n $weston ]]; then kill "$weston" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "desktop: $*"; [[ -f $work/app.log ]] && cat "$work/app.log"; exit 1; }
entry() { sed -n "s/^$1=//p" "$desktop_file"; }

app_id=$(basename "$desktop_file" .desktop)
wm_class=$(entry StartupWMClass)
[[ -n $wm_class ]] || fail "$desktop_file has no StartupWMClass"
[[ $(entry StartupNotify) == true ]] || fail "$desktop_file does not say StartupNotify=true"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# X11
xvfb_start || exit 1
QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window did not appear under X11"
info=$("$window_info" "$window")
echo "$info"
class=$(sed -n 's/^wm_class [^ ]* //p' <<<"$info")
[[ $class == "$wm_class" ]] || fail "WM_CLASS class \"$class\", the entry's StartupWMClass \"$wm_class\""
[[ $(sed -n 's/^icons //p' <<<"$info") == "16x16 32x32 48x48 64x64" ]] ||
  fail "the window's icons are not the four sizes a window manager draws"
size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'; }
plain=$(size "$window")
kill "$app"
wait "$app" 2>/dev/null || true
QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window did not appear at QT_SCALE_FACTOR=2"
scaled=$(size "$window")
echo "window $plain, at QT_SCALE_FACTOR=2 $scaled"
[[ $scaled == "$((2 * ${plain%x*}))x$((2 * ${plain#*x}))" ]] ||
  fail "QT_SCALE_FACTOR=2 made the window $scaled from $plain"
kill "$app"
wait "$app" 2>/dev/null || true
app=

# Under a window manager the fixed window asks for no maximise: its Motif
# hints carry neither the function (16) nor the button (64), and the manager
# allows no maximising. Openbox runs with the machine's configuration, whose title
# bar layout the check of the buttons below reads.
openbox_rc=/etc/xdg/openbox/rc.xml
layout=$(sed -n 's:.*<titleLayout>\(.*\)</titleLayout>.*:\1:p' "$openbox_rc" 2>/dev/null | head -n1)
[[ -n $layout ]] || fail "no title bar layout in $openbox_rc"
openbox --sm-disable --config-file "$openbox_rc" >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 400); do  # the window manager owns the screen once it runs
  [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]] && break
  kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log"; fail "openbox ended"; }
  sleep 0.05
done
[[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]] ||
  { cat "$work/openbox.log"; fail "openbox did not start"; }
QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pet Shop$' | head -n1) ||
  fail "the window did not appear under openbox"
actions=
for _ in $(seq 100); do  # set by the manager once it has taken the window
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  [[ $actions == *_NET_WM_ACTION_CLOSE* ]] && break
  sleep 0.05
done
motif=$(xprop -id "$window" _MOTIF_WM_HINTS)
echo "$actions"
echo "$motif"
[[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "openbox did not take the window: $actions"
[[ $actions != *MAXIMIZE* ]] || fail "the window can be maximised: $actions"
[[ $motif =~ =\ *0x[0-9a-f]+,\ *(0x[0-9a-f]+),\ *(0x[0-9a-f]+) ]] || fail "no Motif hints: $motif"
((!(BASH_REMATCH[1] & 16) && !(BASH_REMATCH[2] & 64))) || fail "the Motif hints offer maximise: $motif"

# Openbox still draws a Maximise button on the title bar: it keeps the place
# of a button the window lacks when a button the window has (Minimise) lies
# between it and the title, and draws it disabled (the machine's theme draws
# a disabled button as an enabled one). The title bar's icon and buttons are
# the mapped square windows in the frame's top strip, left to right as the
# layout names them; a real click on the Maximise one leaves the window's
# size, place and state as they were.
mapped() { [[ $(xwininfo -id "$1" | sed -n 's/^ *Map State: *//p') == IsViewable ]]; }
children() { xwininfo -id "$1" -children | awk '$1 ~ /^0x/ {print $1, $(NF - 1), $NF}'; }
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h "+" x "+" y}'
}
frame=$(xwininfo -id "$window" -children | sed -n 's/^ *Parent window id: *\(0x[0-9a-f]*\).*/\1/p')
read -r _ _ top _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
[[ -n $frame && $top =~ ^[0-9]+$ ]] || fail "openbox did not frame the window"
buttons=()  # their centres on the screen, "X Y"
while read -r bar bar_geometry _; do
  [[ $bar_geometry =~ ^[0-9]+x([0-9]+)\+-?[0-9]+\+(-?[0-9]+)$ ]] || continue
  if ((BASH_REMATCH[2] + BASH_REMATCH[1] > top)) || ! mapped "$bar"; then
    continue
  fi
  while read -r button button_geometry at; do
    [[ $button_geometry =~ ^([0-9]+)x([0-9]+)\+ ]] || continue
    width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
    if ((width != height)) || ! mapped "$button"; then
      continue
    fi
    [[ $at =~ ^\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    buttons+=("$((BASH_REMATCH[1] + width / 2)) $((BASH_REMATCH[2] + height / 2))")
  done < <(children "$bar")
done < <(children "$frame")
mapfile -t buttons < <(printf '%s\n' "${buttons[@]}" | sort -n)
named=${layout//[^NDSIMC]/}
echo "title bar layout $layout, its icon and buttons at: $(printf '%s; ' "${buttons[@]}")"
[[ $named == *M* ]] || fail "the title bar layout $layout has no Maximise button"
((${#buttons[@]} == ${#named})) ||
  fail "openbox drew ${#buttons[@]} of the title bar's $named (layout $layout)"
maximise=${named%%M*}
read -r x y <<<"${buttons[${#maximise}]}"
before="$(geometry "$window") $(xprop -id "$window" _NET_WM_STATE)"
xdotool mousemove "$x" "$y" click 1
# Openbox takes requests in the order they come: once it has taken one sent
# after the click (one desktop more), it has taken the click.
desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')
xdotool set_num_desktops "$((desktops + 1))"
for _ in $(seq 100); do
  [[ $(xprop -root _NET_NUMBER_OF_DESKTOPS) == *"= $((desktops + 1))" ]] && break
  sleep 0.05
done
[[ $(xprop -root _NET_NUMBER_OF_DESKTOPS) == *"= $((desktops + 1))" ]] ||
  fail "openbox did not take the request for a desktop more"
after="$(geometry "$window") $(xprop -id "$window" _NET_WM_STATE)"
echo "before the click on Maximise at $x,$y: $before"
echo "after it: $after"
[[ $after == "$before" && $after != *MAXIMIZED* ]] || fail "the click on Maximise changed the window"
kill "$app" "$wm"
wait "$app" "$wm" 2>/dev/null || true
app='' wm=''
xvfb_stop

# Wayland: the client's own protocol log shows the app id it sends.
weston --backend=headless-backend.so --socket=petshop-test --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [[ -S $XDG_RUNTIME_DIR/petshop-test ]] && break; sleep 0.05; done
[[ -S $XDG_RUNTIME_DIR/petshop-test ]] || { cat "$work/weston.log"; fail "weston did not start"; }
WAYLAND_DISPLAY=petshop-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$program" >"$work/app.log" 2>&1 &
app=$!
sent=
for _ in $(seq 200); do
  sent=$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_app_id("\(.*\)").*/\1/p' "$work/app.log" | head -n1)
  [[ -n $sent ]] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.05
done
echo "wayland app_id $sent"
[[ $sent == "$app_id" ]] || fail "the Wayland app id \"$sent\", the entry \"$app_id\""
echo "desktop: passed"
