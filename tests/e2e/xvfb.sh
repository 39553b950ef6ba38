# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# A private X server for the tests, checks and benchmarks. Sourced:
#   . tests/e2e/xvfb.sh
#   trap xvfb_stop EXIT     # or call xvfb_stop from the caller's own EXIT trap
#   xvfb_start || exit 1
# Xvfb (one 1024x768 screen, 24 bits, never reset) picks a free display
# number and reports it once it accepts clients (-displayfd). xvfb_start then
# exports DISPLAY; when the server does not come up within 10 s, it prints
# why, leaves DISPLAY as it was and returns 1.

xvfb_pid=

xvfb_start() {
  # Two servers started at the same moment (other test runs on the machine)
  # can pick the same display number; the one that loses says so and ends.
  for _ in 1 2 3; do
    xvfb_try_start && return 0
    [[ $xvfb_lost_race == yes ]] || return 1
  done
  return 1
}

xvfb_lost_race=no

xvfb_try_start() {
  local dir fd number='' tries
  xvfb_lost_race=no
  if ! command -v Xvfb >/dev/null; then
    echo "xvfb: Xvfb is missing (Debian package xvfb)" >&2
    return 1
  fi
  dir=$(mktemp -d) || return 1
  if ! mkfifo -m 600 "$dir/display"; then
    rm -rf "$dir"
    return 1
  fi
  # The pipe opened for reading and writing: that open cannot block, so the
  # wait below keeps its time limit even when Xvfb never starts.
  exec {fd}<>"$dir/display"
  # -noreset: the server would reset whenever its last client leaves, and
  # refuse a client (a window manager, the program) that connects meanwhile.
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset >"$dir/log" 2>&1 &
  xvfb_pid=$!
  # Xvfb writes the number and its newline apart; a read that times out
  # between them keeps the digits it took, so they are gathered until the
  # newline comes.
  local part line=no
  for ((tries = 0; tries < 100; ++tries)); do
    if read -r -t 0.1 -u "$fd" part; then
      number+=$part
      line=yes
      break
    fi
    number+=$part
    kill -0 "$xvfb_pid" 2>/dev/null || break
  done
  exec {fd}<&-
  if [[ $line == no || ! $number =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    if grep -qi 'already running\|already active' "$dir/log"; then
      xvfb_lost_race=yes
      xvfb_stop
      rm -rf "$dir"
      return 1
    fi
    echo "xvfb: the X server (Xvfb) did not come up:" >&2
    sed 's/^/xvfb:   /' "$dir/log" >&2
    xvfb_stop
    rm -rf "$dir"
    return 1
  fi
  rm -f "$dir/display"
  xvfb_log_dir=$dir
  export DISPLAY=":$number"
}

xvfb_log_dir=

# Ends the server that xvfb_start started, if any; safe to call more than once.
# A server that had ended on its own is reported, with its status and log:
# the clients of a test then fail with "Can't open display".
xvfb_stop() {
  local status=0
  if [[ -n $xvfb_pid ]]; then
    if kill "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" 2>/dev/null || true
    else
      wait "$xvfb_pid" 2>/dev/null || status=$?
      echo "xvfb: the X server (Xvfb, ${DISPLAY:-}) had ended before its test did, status $status:" >&2
      [[ -n $xvfb_log_dir ]] && sed 's/^/xvfb:   /' "$xvfb_log_dir/log" >&2
    fi
    xvfb_pid=
  fi
  if [[ -n $xvfb_log_dir ]]; then
    rm -rf "$xvfb_log_dir"
    xvfb_log_dir=
  fi
  return 0
}
