# SPDX-License-Identifier: MIT
# A weston compositor in the test's X server (its x11 backend), for the
# Wayland tests: a plain background, no panel and no on-screen keyboard, so
# that the program's window is the only thing drawn in the window
# background's colour. Needs $work and XDG_RUNTIME_DIR; the test's cleanup
# calls weston_stop.
weston=
weston_start() {  # SOCKET [CLOSE-ANIMATION], weston's default a fade
  weston_stop
  printf '[shell]\nbackground-color=0xff204060\npanel-position=none\nclose-animation=%s\n[input-method]\npath=\n' \
    "${2:-fade}" >"$work/weston.ini"
  rm -f "$XDG_RUNTIME_DIR/$1"
  weston --config="$work/weston.ini" --backend=x11-backend.so --socket="$1" \
    --width=1000 --height=700 --idle-time=0 >"$work/weston.log" 2>&1 &
  weston=$!
  for _ in $(seq 600); do [[ -S $XDG_RUNTIME_DIR/$1 ]] && return 0; sleep 0.05; done
  cat "$work/weston.log"
  return 1
}
weston_stop() {
  if [[ -n $weston ]]; then
    kill "$weston" 2>/dev/null || true
    wait "$weston" 2>/dev/null || true
    weston=
  fi
}
# The number of top-level windows the program has made, from its client
# library's log ($work/app.log, under WAYLAND_DEBUG=client), which names an
# object interface@id (libwayland 1.21) or interface#id (1.23).
wl_toplevels() { grep -c 'xdg_surface[@#][0-9]*\.get_toplevel' "$work/app.log" || true; }
