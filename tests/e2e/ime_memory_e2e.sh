#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An input method committing a text larger than the program's memory, as a
# user meets it: the program runs under a limit of its address space
# (ulimit -v) with ibus (its daemon and a test engine, ime_engine.py, in the
# test's own session) under openbox, keys typed through the X server. A pet
# is added whose name has a short commit of the engine in it (on "q": the
# commits do arrive), then Pet Name gets "Bo" and the engine commits each
# LENGTH characters in turn (on "z", "j", ...). Each commit must be refused
# whole with the report "Out of memory.", the field keep "Bo", and the
# program go on taking keys at once (the field is read within 30 s of each
# report); Display then shows both pets, and Esc ends it with status 0.
#   ime_memory_e2e.sh PROGRAM [LIMIT_KB [LENGTH...]]
# The lengths by default: 10^8 characters, a 100 MB message from ibus (D-Bus
# carries up to 128 MiB a message), whose text does not fit in the limit
# twice; and 10^7, whose text fits but whose layout (some 70 bytes a
# character) does not. Exits with status 77 (skipped) for a program built
# with the address sanitizer, as paste_memory_e2e.sh does.
set -euo pipefail
program=$1
limit_kb=${2:-900000}
lengths=("${@:3}")
[[ ${#lengths[@]} -gt 0 ]] || lengths=(100000000 10000000)
keys=(z j v w)
[[ ${#lengths[@]} -le ${#keys[@]} ]] || { echo "ime_memory_e2e: at most ${#keys[@]} lengths"; exit 2; }
here=$(dirname "$0")

if [[ $(ldd "$program" 2>/dev/null) == *libasan* ]]; then
  echo "ime_memory_e2e: skipped: $program is built with the address sanitizer"
  exit 77
fi

# shellcheck source-path=SCRIPTDIR
. "$here/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$here/pet_window.sh"
for tool in xdotool xclip xprop openbox dbus-daemon ibus-daemon ibus; do
  command -v "$tool" >/dev/null || { echo "ime_memory_e2e: $tool is missing"; exit 1; }
done
# Debian's Python, where python3-gi and gir1.2-ibus-1.0 install.
/usr/bin/python3 -c 'import gi; gi.require_version("IBus", "1.0")' 2>/dev/null ||
  { echo "ime_memory_e2e: python3-gi or gir1.2-ibus-1.0 is missing"; exit 1; }

work=$(mktemp -d)
daemons=()
cleanup() {
  local pid
  pw_cleanup
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # a time limit's end cleans up too
fail() {
  echo "ime_memory_e2e: $*"
  for log in app engine ibus; do
    [[ -s $work/$log.log ]] && { echo "--- $log:"; grep -v '^qt\.qpa\.input' "$work/$log.log"; }
  done
  exit 1
}
# Waits up to $2 s (a busy machine is slow) for the engine to log $1.
engine_says() {
  for ((i = 0; i < $2 * 10; ++i)); do
    grep -q "$1" "$work/engine.log" && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 30 s for the focused field to hold $1; prints what it holds
# then, its text left unselected.
field_is() {
  local text='' end=$((SECONDS + 30))
  while :; do
    text=$(pw_field_text)
    [[ $text == "$1" || $SECONDS -ge $end ]] && break
    sleep 0.5
  done
  xdotool key End
  printf '%s' "$text"
}

xvfb_start || exit 1
unset QT_QPA_PLATFORM QT_IM_MODULE XMODIFIERS GTK_IM_MODULE
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
pw_start_wm

# The session: its bus, ibus on it, the engine registered and chosen.
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" ||
  fail "no session bus"
daemons+=("$(sed -n 2p "$work/bus")")
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
ibus-daemon --replace --panel=disable >"$work/ibus.log" 2>&1 &
daemons+=($!)
for _ in $(seq 300); do ibus engine xkb:us::eng 2>/dev/null && break; sleep 0.1; done
[[ $(ibus engine 2>/dev/null) == xkb:us::eng ]] || fail "ibus did not start"
commits=(q=Kät)
for i in "${!lengths[@]}"; do commits+=("${keys[i]}=i*${lengths[i]}"); done
/usr/bin/python3 "$here/ime_engine.py" "${commits[@]}" >"$work/engine.log" 2>&1 &
daemons+=($!)
engine_says 'registered' 60 || fail "the engine did not register with ibus"
for _ in $(seq 300); do ibus engine petshop-test 2>/dev/null && break; sleep 0.1; done
[[ $(ibus engine 2>/dev/null) == petshop-test ]] || fail "ibus did not take the engine"

export QT_IM_MODULE=ibus
(ulimit -v "$limit_kb" && exec "$program") >"$work/app.log" 2>&1 &
app=$!
window=$(pw_find 'Pet Shop' 60) || fail "the window \"Pet Shop\" did not appear"
pw_wait_active "$window" || fail "the window did not get the focus"
# The daemon makes an engine for the program's field once it has the focus.
engine_says 'engine made' 60 || fail "ibus made no engine for the program"

# The short commit goes in among typed keys.
xdotool type --delay 15 'Rex'
xdotool key q
engine_says 'committed 3 characters on q' 60 || fail "the engine did not commit on q"
text=$(field_is 'RexKät')
[[ $text == RexKät ]] || fail "Pet Name holds \"$text\", not the short commit's \"RexKät\""
xdotool key Return
xdotool type --delay 15 'Bo'
text=$(field_is 'Bo')
[[ $text == Bo ]] || fail "Pet Name holds \"$text\", not \"Bo\""

# The long ones are refused, one after the other.
for i in "${!lengths[@]}"; do
  length=${lengths[i]} key=${keys[i]}
  xdotool key "$key"
  engine_says "committed $length characters on $key" 120 ||
    fail "the engine did not commit $length characters"
  # The report: a second window titled as the main one.
  report=$(for _ in $(seq 1200); do
    ids=$(xdotool search --onlyvisible --name '^Pet Shop$' 2>/dev/null | grep -vx "$window" || true)
    [[ -n $ids ]] && { head -n1 <<<"$ids"; break; }
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done)
  kill -0 "$app" 2>/dev/null || fail "the program ended on the commit of $length characters"
  [[ -n $report ]] || fail "no report of the refused commit of $length characters within 120 s"
  pw_wait_active "$report" || fail "the report did not get the focus"
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+c
  said=$(pw_clipboard | head -c 200) || true
  [[ $said == $'Run-time error:\n\nOut of memory.' ]] ||
    fail "the report of the refused commit of $length characters reads \"$said\""
  xdotool key Return
  pw_wait_active "$window" || fail "the window did not get the focus back after the report"
  text=$(field_is 'Bo')
  [[ $text == Bo ]] ||
    fail "after the report of $length characters Pet Name holds \"${text:0:40}\" (${#text} characters), not \"Bo\""
done

# The program goes on taking keys, through ibus.
xdotool type --delay 15 'by'
text=$(field_is 'Boby')
[[ $text == Boby ]] || fail "typed after the report, Pet Name holds \"$text\", not \"Boby\""
xdotool key Return
got=$(pw_shown_pets | sed 's/^Pet Name: //' | paste -sd, -)
[[ $got == RexKät,Boby ]] || fail "Display shows the pets \"$got\", not \"RexKät,Boby\""
kill -0 "$app" 2>/dev/null || fail "the program ended during Display"
pw_end
echo "ime_memory_e2e: commits of ${lengths[*]} characters refused and reported, a short one taken," \
  "two pets shown, status 0"
