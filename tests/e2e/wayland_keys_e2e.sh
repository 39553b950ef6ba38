#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys under a Wayland compositor (weston, drawn into an X window on Xvfb,
# keys sent through the X server): Rex, Enter, Alt+D, Enter closes the last
# box and Esc 0.8 s later ends the program. Weston's desktop shell gives the
# keyboard back to the window below a closed box only once the box's close
# animation (a fade) is over, about a second later, and sends the keys typed
# meanwhile to no client at all: no program can keep them. So each Esc waits
# for the window to have the keyboard back (seen in the protocol log): with
# the animation off at once, with it on a second later. Each exit must have
# status 0. Then the same on a busy core, ten rounds: the toolkit's
# Wayland client, closing down there, can deadlock between its event
# threads, and the program must still end.
#   wayland_keys_e2e.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$1
rounds=${2:-3}

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/weston.sh"
for tool in weston xdotool; do
  command -v "$tool" >/dev/null || { echo "wayland keys e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app=
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/spin.sh"
# The program gets one core of those this script may use; in the busy rounds
# two spinning processes share it: the close-down's deadlock needs its
# threads to wait for the core.
core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
cleanup() {
  spin_stop
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  weston_stop
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
# The program's last key events and what it printed, from the protocol log.
app_log() {
  if [[ -n $app && -e $work/app.log ]]; then
    echo "wayland keys e2e: the program's last keyboard events and its own output:"
    grep 'wl_keyboard[@#][0-9]*\.\(key\|enter\|leave\|modifiers\)' "$work/app.log" | tail -n 20
    grep -v '^\[' "$work/app.log" || true
  fi
}
fail() { echo "wayland keys e2e: $*"; app_log; exit 1; }
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_start || exit 1

start_weston() {  # CLOSE-ANIMATION
  weston_start petshop-keys "$1" || fail "weston did not start"
  # No window manager: the keys go to the window under the pointer, weston's.
  xdotool mousemove 500 350
}

# The number of keyboard enters the program has had. The client library's
# log names an object interface@id (libwayland 1.21) or interface#id (1.23).
enters() { grep -c 'wl_keyboard[@#][0-9]*\.enter' "$work/app.log" || true; }
# Whether the program has had more than N keyboard enters and taken the
# next one in: the toolkit makes a window active only once the compositor
# has answered a sync after the enter (the one it sends then, or one still
# on its way), and a key before that, on a busy machine tens of
# milliseconds, reaches no widget. A sync's callback is told from a frame's
# by the request that made it.
entered() {
  awk -v want="$(($1 + 1))" '
    function id_of(text) { sub(/.*wl_callback[@#]/, "", text); sub(/[^0-9].*/, "", text); return text }
    /wl_display[@#]1\.sync\(new id wl_callback/ { sync[id_of($0)] = 1; next }
    /\(new id wl_callback[@#][0-9]+\)/ { delete sync[id_of($0)]; next }
    /wl_keyboard[@#][0-9]+\.enter\(/ && ++enters == want { after = 1; next }
    /wl_callback[@#][0-9]+\.done\(/ {
      id = id_of($0)
      if (after && (id in sync)) { done = 1; exit }
      delete sync[id]
    }
    END { exit !done }' "$work/app.log"
}
# Waits (up to 30 s) until the program has had more than N keyboard enters
# and taken the next one in.
wait_enter() {
  for _ in $(seq 600); do entered "$1" && return 0; sleep 0.05; done
  return 1
}
wait_toplevels() {
  for _ in $(seq 600); do [[ $(wl_toplevels) -ge $1 ]] && return 0; sleep 0.05; done
  return 1
}

start_program() {
  WAYLAND_DISPLAY=petshop-keys QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    taskset -c "$core" "$program" >"$work/app.log" 2>&1 &
  app=$!
  wait_enter 0 || fail "the window never had the keyboard"
}
# Key presses the program has had; of one evdev code (Esc is 1) if given.
presses() {
  grep -c "wl_keyboard[@#][0-9]*\\.key([0-9]*, [0-9]*, ${1:-[0-9]*}, 1)" "$work/app.log" || true
}
# Waits (10 s at most) until the program has ended; its status into $status.
ended() {
  timeout 10 tail --pid="$app" -s 0.05 -f /dev/null || return 1
  status=0
  wait "$app" || status=$?
}

# One round: Rex, Enter, Alt+D, Enter on the box, Esc 0.8 s after the
# window has the keyboard back; with BUSY=busy the program's core spins from
# the start. Returns 0 when the program ended with status 0, 1 on a failure
# (said), 2 when the compositor handed the round's keys to no client (none
# in the program's protocol log): weston's X11 backend on a loaded machine
# now and then does, and no program can keep such keys.
key_round() {  # BUSY NAME
  local n before
  start_program
  [[ $1 == busy ]] && spin_start_on "$core"
  xdotool type --delay 20 Rex
  xdotool key Return
  n=$(enters)
  xdotool key alt+d
  if ! wait_toplevels 2; then
    [[ $(presses) -lt 6 ]] && return 2
    echo "wayland keys e2e: $2: no box after Alt+D"
    app_log
    return 1
  fi
  wait_enter "$n" || { echo "wayland keys e2e: $2: the box never had the keyboard"; return 1; }
  n=$(enters)
  xdotool key Return
  # Under the fading close, the window has the keyboard back a second later.
  wait_enter "$n" || { echo "wayland keys e2e: $2: the window did not get the keyboard back"; return 1; }
  sleep 0.8
  before=$(presses 1)
  xdotool key Escape
  sent=$EPOCHREALTIME
  if ! ended; then
    [[ $(presses 1) -eq $before ]] && return 2
    echo "wayland keys e2e: $2: the program had the Esc and did not end"
    return 1
  fi
  if [[ $status -ne 0 ]]; then
    echo "wayland keys e2e: $2: exit status $status"
    grep -v "^\[" "$work/app.log" || true
    return 1
  fi
  # Past the close-down's bound of 3 s, the toolkit's deadlock was cut.
  echo "wayland keys e2e: $2: ended $(((${EPOCHREALTIME/[.,]/} - ${sent/[.,]/}) / 1000)) ms after Esc"
}

# ROUNDS rounds of BUSY under weston with CLOSE-ANIMATION; a round whose keys
# reached no client is said and run again, three times at most.
rows() {  # NAME BUSY CLOSE-ANIMATION ROUNDS
  local round attempt result passed=0
  start_weston "$3"
  for ((round = 1; round <= $4; ++round)); do
    for attempt in 1 2 3; do
      result=0
      key_round "$2" "$1, round $round" || result=$?
      spin_stop
      if [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then kill "$app"; wait "$app" 2>/dev/null || true; fi
      app=
      [[ $result -ne 2 ]] && break
      echo "wayland keys e2e: $1, round $round: the compositor handed the keys to no client (attempt $attempt)"
    done
    [[ $result -eq 0 ]] && passed=$((passed + 1))
  done
  echo "wayland keys e2e: $1: $passed of $4 rounds"
  [[ $passed -eq $4 ]]
}

failed=0
rows "close animation none" idle none "$rounds" || failed=1
rows "close animation fade" idle fade "$rounds" || failed=1
rows "busy core" busy none 10 || failed=1
[[ $failed -eq 0 ]] || exit 1
echo "wayland keys e2e: passed"
