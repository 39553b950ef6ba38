# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# The program in a private X server under openbox, driven and read through
# the server only. Sourced after xvfb.sh, by a script that sets `program`
# and `work` (a scratch folder) and defines fail():
#   pw_start_wm; pw_start; ...; pw_end
# pw_start starts the program and focuses its window ($window).
# pw_shown_pets opens Display Pets and prints the "Pet Name:" line of each
# box, closing one box after another; pw_field_text prints the focused text
# box's text. spin_start / spin_stop (spin.sh, sourced here) keep every core
# busy.

# shellcheck source=tests/e2e/spin.sh
. "$(dirname "${BASH_SOURCE[0]}")/spin.sh"

app=
wm=

pw_start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do  # the window manager owns the screen once it runs
    [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]] && return 0
    sleep 0.05
  done
  fail "openbox did not start"
}

# Prints the first visible window whose title is TITLE, waiting up to
# SECONDS (default 30) for one. Polls: `xdotool search --sync` ends with an X
# error when some other window goes away while it looks.
pw_find() {
  local found i
  for ((i = 0; i < ${2:-30} * 20; ++i)); do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
    [[ -n $found ]] && { printf '%s\n' "$found"; return 0; }
    sleep 0.05
  done
  return 1
}

pw_start() {
  "$program" >"$work/app.log" 2>&1 &
  app=$!
  window=$(pw_find 'Pet Shop') || fail "the window \"Pet Shop\" did not appear"
  pw_wait_active "$window" || fail "the window did not get the focus"
}

# Ends the program by its window's Esc and waits for status 0.
pw_end() {
  local status=0
  xdotool windowactivate --sync "$window" key Escape
  timeout 10 tail --pid="$app" -f /dev/null || fail "the program did not end on Esc"
  wait "$app" || status=$?
  app=
  [[ $status -eq 0 ]] || fail "exit status $status, not 0"
}

pw_cleanup() {
  spin_stop
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  if [[ -n $wm ]]; then kill "$wm" 2>/dev/null || true; fi
}

# Waits (up to 20 s) until the window manager has given WINDOW the focus.
pw_wait_active() {
  for _ in $(seq 400); do
    [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]] && return 0
    sleep 0.05
  done
  return 1
}

# The visible boxes' window ids.
pw_boxes() { xdotool search --onlyvisible --name '^Pet Information$' 2>/dev/null || true; }

# The clipboard's text, once the program has put some there (up to 20 s).
pw_clipboard() {
  local text
  for _ in $(seq 400); do
    text=$(timeout 2 xclip -o -selection clipboard 2>/dev/null) && [[ -n $text ]] &&
      { printf '%s\n' "$text"; return 0; }
    sleep 0.05
  done
  return 1
}

pw_field_text() {
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c
  pw_clipboard || true
}

# Each box is read only once it has the focus, and closed with one Enter;
# the next box must open within 3 s, else the display is over.
pw_shown_pets() {
  local box text
  xdotool windowactivate --sync "$window"
  pw_wait_active "$window" || fail "the window did not get the focus back"
  xdotool key alt+d
  while box=$(pw_find 'Pet Information' 3); do
    pw_wait_active "$box" || fail "a box did not get the focus"
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    xdotool key ctrl+c
    text=$(pw_clipboard) || fail "could not copy a box's message"
    head -n1 <<<"$text"
    xdotool key Return
    for _ in $(seq 100); do
      grep -qx "$box" < <(pw_boxes) || break
      sleep 0.05
    done
    grep -qx "$box" < <(pw_boxes) && fail "a box did not close on Enter"
  done
  return 0
}

# Waits (up to 30 s: a sanitizer build on two busy cores is slow) until no
# box is open, the window has the focus and the focused field holds WANT;
# prints what it holds then. A key still on its way arrives within the bound;
# one lost never does. Says so when the X server itself has gone.
pw_field_settles_at() {
  local text=
  for _ in $(seq 60); do
    if [[ -n ${xvfb_pid:-} ]] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
      fail "the X server (Xvfb) has ended"
    fi
    if [[ -z $(pw_boxes) ]] && [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]; then
      text=$(pw_field_text)
      [[ $text == "$1" ]] && break
    fi
    sleep 0.5
  done
  printf '%s' "$text"
}
