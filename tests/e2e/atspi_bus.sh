# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# The accessibility bus for the end-to-end tests that read the program as a
# screen reader does. Sourced, with WORK naming the test's folder:
#   . tests/e2e/atspi_bus.sh
#   atspi_require atspi|pyatspi     says what is missing (the bindings, or
#                                   pyatspi too) and returns 1
#   atspi_session SECONDS SCRIPT    runs the bash SCRIPT in a session bus of
#                                   its own with the AT-SPI bus in it
# The toolkit's accessibility bridge is on for every program the script
# starts; the bus launcher's log is $WORK/atspi.log; the session ends, and
# fails, after SECONDS.

atspi_require() {
  command -v dbus-run-session >/dev/null ||
    { echo "dbus-run-session is missing (package dbus)"; return 1; }
  [[ -x /usr/libexec/at-spi-bus-launcher ]] ||
    { echo "AT-SPI is missing (package at-spi2-core)"; return 1; }
  local imports='import gi; gi.require_version("Atspi", "2.0")'
  local packages='python3-gi gir1.2-atspi-2.0'
  if [[ ${1:-} == pyatspi ]]; then
    imports+='; import pyatspi'
    packages+=' python3-pyatspi'
  fi
  /usr/bin/python3 -c "$imports" 2>/dev/null ||
    { echo "the Atspi bindings are missing (packages $packages)"; return 1; }
}

atspi_session() {
  local seconds=$1 script=$2
  # shellcheck disable=SC2016 # expanded by the session's shell
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 timeout "$seconds" dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
    launcher=$!
    status=0
    bash -c "$1" || status=$?
    kill "$launcher" 2>/dev/null || true
    exit "$status"' atspi-session "$script"
}
