#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys under a Wayland compositor (weston, drawn into an X window on Xvfb,
# keys sent through the X server): Rex, Enter, Alt+D, Enter closes the last
# box and Esc 0.8 s later ends the program. Weston's desktop shell gives the
# keyboard back to the window below a closed box only once the box's close
# animation (a fade) is over, about a second later, and sends the keys typed
# meanwhile to no client at all: no program can keep them. So the row runs
# with the animation off, and with it on the Esc waits for the compositor's
# keyboard enter on the window (seen in the protocol log). Every core spins
# meanwhile: the toolkit's Wayland client, closing down on a busy machine,
# can deadlock between its event threads, and the program must still end,
# with status 0.
#   wayland_keys_e2e.sh PROGRAM [ROUNDS]
set -euo pipefail
program=$1
rounds=${2:-6}

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/weston.sh"
for tool in weston xdotool; do
  command -v "$tool" >/dev/null || { echo "wayland keys e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
app=
spinners=()
# The program gets one core of those this script may use, and two spinning
# processes there: the close-down's deadlock (one exit in four so) needs its
# threads to wait for the core.
core=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
spin_start() {
  for _ in 1 2; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    spinners+=($!)
  done
}
spin_stop() {
  local pid
  for pid in "${spinners[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  spinners=()
}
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
# Waits (up to 30 s) until the program has had more than N keyboard enters.
wait_enter() {
  for _ in $(seq 600); do [[ $(enters) -gt $1 ]] && return 0; sleep 0.05; done
  return 1
}
wait_toplevels() {
  for _ in $(seq 600); do [[ $(wl_toplevels) -ge $1 ]] && return 0; sleep 0.05; done
  return 1
}

failed=0
for animation in none fade; do
  start_weston "$animation"
  passed=0
  for ((round = 1; round <= rounds; ++round)); do
    WAYLAND_DISPLAY=petshop-keys QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
      taskset -c "$core" "$program" >"$work/app.log" 2>&1 &
    app=$!
    wait_enter 0 || fail "the window never had the keyboard"
    spin_start
    xdotool type --delay 20 Rex
    xdotool key Return
    n=$(enters)
    xdotool key alt+d
    wait_toplevels 2 || fail "no box after Alt+D"
    wait_enter "$n" || fail "the box never had the keyboard"
    n=$(enters)
    xdotool key Return
    if [[ $animation == fade ]]; then
      wait_enter "$n" || fail "the window did not get the keyboard back"
    fi
    sleep 0.8
    xdotool key Escape
    sent=$EPOCHREALTIME
    if timeout 10 tail --pid="$app" -s 0.05 -f /dev/null; then
      status=0
      wait "$app" || status=$?
      # Past the close-down's bound of 3 s, the toolkit's deadlock was cut.
      echo "wayland keys e2e: close animation $animation, round $round: ended" \
        "$(((${EPOCHREALTIME/[.,]/} - ${sent/[.,]/}) / 1000)) ms after Esc"
      if [[ $status -eq 0 ]]; then
        passed=$((passed + 1))
      else
        echo "wayland keys e2e: close animation $animation, round $round: exit status $status"
        grep -v "^\[" "$work/app.log" || true  # all but the protocol log
      fi
    else
      echo "wayland keys e2e: close animation $animation, round $round: Esc did not end the program"
      kill "$app"
    fi
    spin_stop
    app=
  done
  echo "wayland keys e2e: close animation $animation: $passed of $rounds rounds"
  [[ $passed -eq $rounds ]] || failed=1
done
[[ $failed -eq 0 ]] || exit 1
echo "wayland keys e2e: passed"
