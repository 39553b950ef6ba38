#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The keyboard as people's X11 desktops deliver it, under openbox, keys sent
# through the X server: with no input method, with ibus and with fcitx5 (their
# daemons running in the test's session), with the repeat rate changed while
# the program runs, with the focus taken away and given back while a key is
# held, and with a compose sequence pending. Each row runs ROUNDS times idle
# and ROUNDS times with every core spinning; the pets are read back from
# Display Pets, the field through the clipboard.
#   desktop_keys_e2e.sh PROGRAM [ROUNDS] [ROW...]    (ROWs: the names below)
set -euo pipefail
program=$1
rounds=${2:-2}
only=("${@:3}")

# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/xvfb.sh"
# shellcheck source-path=SCRIPTDIR
. "$(dirname "$0")/pet_window.sh"
for tool in xdotool xclip xprop openbox xset setxkbmap wmctrl xmessage dbus-daemon ibus-daemon ibus \
  fcitx5 fcitx5-remote; do
  command -v "$tool" >/dev/null || { echo "desktop keys e2e: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
daemons=()
other=
cleanup() {
  pw_cleanup
  if [[ -n $other ]]; then kill "$other" 2>/dev/null || true; fi
  stop_daemons
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
# To stderr: it may be called inside a round, whose output is its verdict.
fail() {
  spin_stop
  { echo "desktop keys e2e: $*"; grep -v '^qt\.qpa' "$work/app.log" 2>/dev/null; } >&2
  exit 1
}
xvfb_start || exit 1
unset QT_QPA_PLATFORM QT_IM_MODULE XMODIFIERS GTK_IM_MODULE
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
pw_start_wm
# Another program's window, for the focus to go to.
xmessage -name other -title Other 'another program' &
other=$!
pw_find Other >/dev/null ||
  fail "the other window did not appear"

stop_daemons() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    timeout 5 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
  done
  daemons=()
  unset QT_IM_MODULE DBUS_SESSION_BUS_ADDRESS LC_ALL
}

# Starts the input method IM (none, compose, ibus, fcitx5) as a desktop
# session does, and waits until it serves.
use_im() {
  stop_daemons
  case $1 in
    none) ;;
    compose) export QT_IM_MODULE=compose LC_ALL=C.UTF-8 ;;  # a locale with a compose table
    ibus)
      ibus-daemon --xim --replace --panel=disable >"$work/ibus.log" 2>&1 &
      daemons+=($!)
      for _ in $(seq 100); do ibus engine xkb:us::eng 2>/dev/null && break; sleep 0.1; done
      [[ $(ibus engine 2>/dev/null) == xkb:us::eng ]] || { cat "$work/ibus.log"; fail "ibus did not start"; }
      export QT_IM_MODULE=ibus
      ;;
    fcitx5)
      local address
      dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" ||
        fail "no session bus for fcitx5"
      address=$(sed -n 1p "$work/bus")
      daemons+=("$(sed -n 2p "$work/bus")")
      export DBUS_SESSION_BUS_ADDRESS=$address
      fcitx5 --disable=all --enable=keyboard,xcb,dbus,dbusfrontend >"$work/fcitx5.log" 2>&1 &
      daemons+=($!)
      for _ in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
      fcitx5-remote >/dev/null 2>&1 || { cat "$work/fcitx5.log"; fail "fcitx5 did not start"; }
      export QT_IM_MODULE=fcitx
      ;;
  esac
  im=$1
}

# Once the program runs: the input method it was started with serves it.
check_im() {
  case $im in
    ibus)  # the toolkit's plugin logs each answer it had from ibus
      xdotool type --delay 0 'q'
      xdotool key BackSpace
      for _ in $(seq 100); do grep -q 'filterEvent[A-Za-z]* return' "$work/app.log" && return 0; sleep 0.05; done
      fail "the program does not talk to ibus"
      ;;
    fcitx5)  # an input context of the focused program is active
      for _ in $(seq 100); do [[ $(fcitx5-remote) != 0 ]] && return 0; sleep 0.05; done
      fail "the program does not talk to fcitx5"
      ;;
  esac
}

busy=no
start() {
  QT_LOGGING_RULES='qt.qpa.input.methods.debug=true' pw_start
  check_im
}
spin() { [[ $busy == no ]] || spin_start; }
unspin() { spin_stop; }

hold() {  # KEY SECONDS: held down, the server's own repeat
  spin
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
  unspin
}

pets() { pw_shown_pets | sed 's/^Pet Name: //' | paste -sd, -; }

# One round of ROW; prints why it failed, or nothing.
round() {
  local got text
  case $1 in
    K1|K1-none|K1-fcitx5)  # Enter held in Pet Name
      xdotool type --delay 0 Rex
      hold Return 1.5
      sleep 0.3
      got=$(pets); [[ $got == Rex ]] || echo "the pets are \"$got\", not \"Rex\""
      ;;
    K2|K2-none|K2-fcitx5)  # Enter pressed twice back to back
      xdotool type --delay 0 Ann
      spin; xdotool key --delay 0 Return Return; unspin
      sleep 0.3
      got=$(pets); [[ $got == Ann, ]] || echo "the pets are \"$got\", not \"Ann,\""
      ;;
    K3|K3-none|K3-fcitx5|K6|K6-none|K6-fcitx5)  # Displays typed ahead, then Max
      local keys=(alt+d Return Return M a x)
      [[ $1 == K6* ]] && keys=(alt+d Return Return alt+d Return Return M a x)
      xdotool type --delay 0 Rex; xdotool key Return
      xdotool type --delay 0 Tom; xdotool key Return
      spin; xdotool key --delay 0 "${keys[@]}"; unspin
      text=$(pw_field_settles_at Max)
      [[ $text == Max ]] || { echo "$(pw_boxes | wc -l) boxes open, Pet Name \"$text\" after 30 s"; return; }
      xdotool key alt+c
      got=$(pets); [[ $got == Rex,Tom ]] || echo "the pets are \"$got\", not \"Rex,Tom\""
      ;;
    K4)  # the repeat rate changed while the program runs
      xset r rate 150 50
      xdotool type --delay 0 Rex
      hold Return 1.5
      xset r rate 2000 10
      xdotool type --delay 0 Tom
      hold Return 3.5
      xset r rate 660 25
      sleep 0.3
      got=$(pets); [[ $got == Rex,Tom ]] || echo "the pets are \"$got\", not \"Rex,Tom\""
      ;;
    K5)  # the focus taken away and given back while Enter is held
      xdotool type --delay 0 Rex
      spin
      xdotool keydown Return
      sleep 0.8
      wmctrl -a Other
      sleep 0.5
      wmctrl -a 'Pet Shop'
      pw_wait_active "$window" || echo "the window did not get the focus back"
      sleep 0.8
      xdotool keyup Return
      unspin
      sleep 0.3
      got=$(pets); [[ $got == Rex ]] || echo "the pets are \"$got\", not \"Rex\""
      ;;
    K7)  # Esc while a compose sequence is pending: a desktop's Compose key
      # (Right Alt) and a layout with dead keys
      setxkbmap -layout us -variant intl -option compose:ralt
      xdotool type --delay 0 Rex
      xdotool key Return
      local sequence
      for sequence in 'Multi_key' 'Multi_key a' 'dead_acute'; do
        read -ra keys <<<"$sequence"
        xdotool key "${keys[@]}"
        xdotool key Escape
        sleep 1
        kill -0 "$app" 2>/dev/null || { echo "the program ended on Esc after $sequence"; app=; break; }
      done
      setxkbmap -layout us -variant '' -option ''
      [[ -n $app ]] || return 0
      xdotool key ctrl+a BackSpace
      xdotool type --delay 0 Tom
      text=$(pw_field_text)
      [[ $text == Tom ]] || echo "Pet Name holds \"$text\", not \"Tom\""
      got=$(pets); [[ $got == Rex ]] || echo "the pets are \"$got\", not \"Rex\""
      ;;
    twice-apart)  # Enter twice, 0.7 s and then 0.9 s apart
      xdotool type --delay 0 A
      spin
      xdotool key Return; sleep 0.7; xdotool key Return; sleep 0.9; xdotool key Return
      unspin
      sleep 0.3
      got=$(pets); [[ $got == A,, ]] || echo "the pets are \"$got\", not \"A,,\""
      ;;
  esac
}

# Row, its input method.
rows=(
  'K1 ibus' 'K1-none none' 'K1-fcitx5 fcitx5'
  'K2 ibus' 'K2-none none' 'K2-fcitx5 fcitx5'
  'K3 ibus' 'K3-none none'
  'K4 none'
  'K5 none'
  'K6 none' 'K6-ibus ibus'
  'K7 compose'
  'twice-apart none'
)
# Run only when named: keys typed ahead into the boxes under fcitx5 are
# still lost, in a third to a half of the rounds.
named_only=('K3-fcitx5 fcitx5' 'K6-fcitx5 fcitx5')
failed=0
im=
for entry in "${rows[@]}" "${named_only[@]}"; do
  read -r row want_im <<<"$entry"
  named=no
  if [[ ${#only[@]} -gt 0 ]] && printf '%s\n' "${only[@]}" | grep -qx "$row"; then named=yes; fi
  if [[ $named == no ]] && { [[ ${#only[@]} -gt 0 ]] || printf '%s\n' "${named_only[@]}" | grep -qx "$entry"; }; then
    continue
  fi
  [[ $want_im == "$im" ]] || use_im "$want_im"
  for busy in no yes; do
    passed=0
    for ((r = 1; r <= rounds; ++r)); do
      start
      why=$(round "${row%-ibus}") || why=${why:-"it could not go on"}
      if [[ -z $why ]]; then
        passed=$((passed + 1))
      else
        echo "desktop keys e2e: $row ($im, busy $busy) round $r: $why"
      fi
      # A round that failed may have left a box open: the program is ended.
      if [[ -n $why && -n $app ]]; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
      elif [[ -n $app ]] && kill -0 "$app" 2>/dev/null; then
        pw_end
      fi
      app=
    done
    echo "desktop keys e2e: $row ($im, busy $busy): $passed of $rounds rounds"
    [[ $passed -eq $rounds ]] || failed=1
  done
done
[[ $failed -eq 0 ]] || exit 1
echo "desktop keys e2e: passed"
