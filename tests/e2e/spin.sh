# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Spinning processes that keep cores busy, for the tests of a busy machine.
# Sourced:
#   spin_start          one on every core this script may use
#   spin_start_on CORE  two on that core alone
#   spin_stop           ends every one started
spinners=()

spin_start() {
  local i
  for ((i = 0; i < $(nproc); ++i)); do
    (while :; do :; done) &
    spinners+=($!)
  done
}

spin_start_on() {
  local i
  for i in 1 2; do
    taskset -c "$1" sh -c 'while :; do :; done' &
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
