#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A drop larger than the program's memory, as a user meets it, from a GTK
# program (10^8 characters, which GTK sends in chunks, INCR) and from a Qt
# program (10^7 characters): the program runs under a limit of its address
# space (ulimit -v) in a real X server under openbox, two pets are added with
# the keys and Pet Name holds a start of a third; the text is dragged from
# the other program's window onto Pet Name with the pointer, through the X
# server's drag and drop (XDND). The text box's probe of the layout's memory
# must refuse the drop whole with the report "Out of memory.", the field keep
# what it had, the next key after OK go in, Display show both pets and Esc
# end the program with status 0. A drop of a few characters from the same
# program must go in first: the drag itself works, and the refusal is the
# program's.
#   drop_memory_e2e.sh PROGRAM QT_DRAG_SOURCE [LIMIT_KB]
# Exits with status 77 (skipped) for a program built with the address
# sanitizer, whose shadow memory needs far more address space than any limit
# the test could set, and whose allocator aborts where memory runs out.
set -euo pipefail
program=$1
qt_source=$2
limit_kb=${3:-900000}
here=$(dirname "$0")

if [[ $(ldd "$program" 2>/dev/null) == *libasan* ]]; then
  echo "drop_memory_e2e: skipped: $program is built with the address sanitizer"
  exit 77
fi

# shellcheck source-path=SCRIPTDIR
. "$here/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$here/pet_window.sh"
for tool in xdotool xclip xprop openbox; do
  command -v "$tool" >/dev/null || { echo "drop_memory_e2e: $tool is missing"; exit 1; }
done
# Debian's own Python, which has the GTK bindings.
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null || {
  echo "drop_memory_e2e: GTK 3 for Python is missing (packages python3-gi gir1.2-gtk-3.0)"
  exit 1
}

work=$(mktemp -d)
source_pid=
stop_source() {
  if [[ -n $source_pid ]]; then
    kill "$source_pid" 2>/dev/null || true
    wait "$source_pid" 2>/dev/null || true
    source_pid=
  fi
}
cleanup() {
  stop_source
  pw_cleanup
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM

kind=
fail() {
  echo "drop_memory_e2e ($kind): $*"
  echo "--- the program's output (its last lines, each with the count of its repeats):"
  uniq -c "$work/app.log" | tail -n 30
  echo "--- the drag source's errors:"
  cat "$work/source.log" 2>/dev/null || true
  # This source's run ends here; the next one starts afresh.
  xdotool mouseup 1 2>/dev/null || true
  stop_source
  if [[ -n ${app:-} ]]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  exit 1
}
pw_start_wm

# The pointer's place on the screen: "X Y".
pointer() {
  xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p'
}

# Reads the drag source's lines until one is WANT, for up to SECONDS.
# A drag that ends first, or silence, is a failure named by WHAT.
source_says() {  # WANT SECONDS WHAT
  local line
  while IFS= read -r -t "$2" -u "${drag[0]}" line; do
    [[ $line == "$1" ]] && return 0
    [[ $line == end* || $line == unknown* ]] && fail "$3: the drag source said \"$line\""
  done
  kill -0 "$source_pid" 2>/dev/null || fail "$3: the drag source ended"
  fail "$3: the drag source did not say \"$1\" within $2 s"
}

# Drags the source's text onto Pet Name with the pointer, as a person does:
# the button goes down on the source's window, the pointer moves in small
# steps (past the drag threshold, then over the top of the screen, down
# onto the field, which no other text box is on the way to), and the button
# goes up once the source shows that the field takes the drop. Both matter,
# with or without a window manager: a GTK drag moved in one jump from the
# press onto the field ends with no target, and a release sent before the
# field's answer (XdndStatus) reached a Qt source cancels its drag.
drag_to_pet_name() {
  local from_x from_y to_x to_y x y i steps=12
  xdotool mousemove --window "$source_window" 100 50
  read -r from_x from_y < <(pointer)
  xdotool mousemove --window "$window" 168 57
  read -r to_x to_y < <(pointer)
  xdotool mousemove "$from_x" "$from_y"
  sleep 0.1  # a person's pointer rests before the press
  xdotool mousedown 1
  for ((i = 1; i <= steps; ++i)); do
    x=$((from_x + (to_x - from_x) * i / steps))
    xdotool mousemove "$x" "$from_y"
    sleep 0.02
  done
  for ((i = 1; i <= steps; ++i)); do
    y=$((from_y + (to_y - from_y) * i / steps))
    xdotool mousemove "$to_x" "$y"
    sleep 0.02
  done
  source_says begin 30 "the drag did not begin"
  source_says accepted 60 "Pet Name did not take the drag"
  xdotool mouseup 1
}

# What the person sees in Pet Name once the window has the focus back.
field_is() {  # WANT WHAT
  local text
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  text=$(pw_field_settles_at "$1")
  [[ $text == "$1" ]] || fail "$2: Pet Name holds \"${text:0:40}\", not \"$1\""
  xdotool key End  # the read selected the text
}

# The report of the refused drop: a box titled as the window, read with
# Ctrl+C, closed with Enter, and at once a key for Pet Name.
report_closed_then() {  # KEY
  local box='' report
  for _ in $(seq 1200); do
    box=$(xdotool search --onlyvisible --name '^Pet Shop$' 2>/dev/null | grep -vx "$window" |
            head -n1) || true
    [[ -n $box ]] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended after the drop"
    sleep 0.05
  done
  [[ -n $box ]] || fail "no report of the refused drop within 60 s"
  pw_wait_active "$box" || fail "the report did not get the focus"
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+c
  report=$(pw_clipboard) || fail "could not copy the report's text"
  [[ $report == $'Run-time error:\n\nOut of memory.' ]] ||
    fail "the drop was not refused before the text went in; the report: \"$report\""
  xdotool key Return "$1"
}

# The small drop and the big one from one drag source: KIND, the big drop's
# length, the line the source ends that drag with (none: not checked) and
# the source's command.
run() {  # KIND LENGTH END COMMAND...
  kind=$1
  local big=$2 end=$3
  shift 3
  (ulimit -v "$limit_kb" && exec "$program") >"$work/app.log" 2>&1 &
  app=$!
  window=$(pw_find 'Pet Shop') || fail "the window \"Pet Shop\" did not appear"
  pw_wait_active "$window" || fail "the window did not get the focus"
  xdotool type --delay 15 'Rex'
  xdotool key Return
  xdotool type --delay 15 'Bo'
  xdotool key Return
  xdotool type --delay 15 'Al'

  # The source's window to the right of the program's, above its top, so
  # that the drag can come down onto Pet Name from above. The window's
  # place is read by the pointer: xdotool's geometry adds the frame's.
  local left top width
  xdotool mousemove --window "$window" 0 0
  read -r left top < <(pointer)
  width=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')
  ((top >= 200)) || fail "the window is at $left,$top: no room for the drag source above it"
  coproc drag { exec "$@" $((left + width + 30)) $((top - 200)) 2>"$work/source.log"; }
  # shellcheck disable=SC2154 # set by coproc
  source_pid=$drag_PID
  source_says ready 30 "the drag source's window did not show"
  source_window=$(pw_find 'Drag Source') || fail "no window \"Drag Source\""

  echo "text xy" >&"${drag[1]}"
  source_says "text 2" 30 "the drag source did not take its text"
  drag_to_pet_name
  source_says "end dropped" 60 "the small drop"
  field_is Alxy "the small drop"

  echo "repeat $big p" >&"${drag[1]}"
  source_says "text $big" 120 "the drag source did not take its text"
  drag_to_pet_name
  report_closed_then z
  [[ $end == none ]] || source_says "$end" 60 "the refused drop"
  kill -0 "$app" 2>/dev/null || fail "the program ended after the report"
  field_is Alxyz "after the refused drop and a key"

  mapfile -t shown < <(pw_shown_pets)
  [[ ${shown[*]} == 'Pet Name: Rex Pet Name: Bo' ]] ||
    fail "Display showed \"${shown[*]}\", not the two pets"
  pw_end
  stop_source
  echo "drop_memory_e2e ($kind): a drop of 2 went in; one of $big was refused, reported;" \
    "the field kept its text, two pets shown, status 0"
}

# Each source in a shell of its own, which fail() ends: a failure with one
# does not hide what the other shows. (Not in a list with ||, which would
# turn off set -e inside.)
set +e
(set -e; run gtk 100000000 "end refused" /usr/bin/python3 "$here/gtk_drag_source.py")
gtk=$?
# A Qt source's drag returns on the button's release, before the program
# has read the text: it does not learn that the drop was refused.
(set -e; run qt 10000000 none "$qt_source")
qt=$?
set -e
[[ $gtk -eq 0 && $qt -eq 0 ]]
