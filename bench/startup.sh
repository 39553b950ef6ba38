#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of Pet Shop beside a bare Qt window with the same controls: time
# to the mapped window, time to its first drawing, and peak resident memory.
# RUNS runs of each, interleaved (the two take turns at going first), under
# Xvfb alone and then under a window manager (openbox), which reparents and
# decorates the window and reads its icon as a desktop's would. Prints for
# each the median, the spread (the middle half of the runs, first to third
# quartile) and the ratio of the medians, and the median and quartiles of the
# ratios of the two runs side by side.
#   startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-60}
probe=$build/bench/startup_probe
programs=("$build/app/petshop" "$build/bench/bare_window")
"$(dirname "$0")/../scripts/install-packages" openbox x11-utils

# shellcheck source=tests/e2e/xvfb.sh
. "$(dirname "$0")/../tests/e2e/xvfb.sh"
work=$(mktemp -d)
wm=
stop_wm() {
  if [[ -n $wm ]]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi
  wm=
}
trap 'stop_wm; xvfb_stop; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

quartile() {  # q (1, 2 or 3) of the numbers on standard input
  sort -n | awk -v q="$1" '{ v[NR] = $1 } END {
    p = 1 + (NR - 1) * q / 4; i = int(p); f = p - i
    printf (v[1] >= 1000 ? "%.0f" : "%.2f"), (i < NR) ? v[i] + f * (v[i + 1] - v[i]) : v[i] }'
}
measure() {  # label
  local run first second column
  rm -f "$work/petshop" "$work/bare"
  for program in "${programs[@]}"; do  # warm the caches
    "$probe" "Pet Shop" "$program" >/dev/null
  done
  for ((run = 0; run < runs; ++run)); do
    first=0 second=1
    ((run % 2 == 0)) || { first=1 second=0; }
    for index in $first $second; do
      "$probe" "Pet Shop" "${programs[index]}" >>"$work/$([[ $index -eq 0 ]] && echo petshop || echo bare)"
    done
  done
  printf '%-30s %21s %21s %7s %21s\n' "$1, $runs runs" "Pet Shop" "bare window" "ratio" \
    "paired ratio"
  printf '%-30s %21s %21s %7s %21s\n' "" "median (Q1-Q3)" "median (Q1-Q3)" "" "median (Q1-Q3)"
  for column in 1 2 3; do
    local label
    label=$(sed -n "${column}p" <<<$'start to mapped window, ms\nstart to first drawing, ms\npeak resident memory, kB')
    local -A shown=() median=()
    for file in petshop bare; do
      local q1 q2 q3
      q1=$(cut -d' ' -f"$column" "$work/$file" | quartile 1)
      q2=$(cut -d' ' -f"$column" "$work/$file" | quartile 2)
      q3=$(cut -d' ' -f"$column" "$work/$file" | quartile 3)
      shown[$file]="$q2 ($q1-$q3)"
      median[$file]=$q2
    done
    # Each run of Pet Shop over the bare window's run beside it: the two
    # share the machine's load at that moment, which the ratio cancels (in
    # thousandths here, shown as ratios).
    local -a paired
    mapfile -t paired < <(paste -d' ' <(cut -d' ' -f"$column" "$work/petshop") \
      <(cut -d' ' -f"$column" "$work/bare") | awk '{ printf "%.2f\n", 1000 * $1 / $2 }')
    local p1 p2 p3
    p1=$(printf '%s\n' "${paired[@]}" | quartile 1)
    p2=$(printf '%s\n' "${paired[@]}" | quartile 2)
    p3=$(printf '%s\n' "${paired[@]}" | quartile 3)
    printf '%-30s %21s %21s %7s %21s\n' "$label" "${shown[petshop]}" "${shown[bare]}" \
      "$(awk -v a="${median[petshop]}" -v b="${median[bare]}" 'BEGIN { printf "%.3f", a / b }')" \
      "$(awk -v a="$p2" -v b="$p1" -v c="$p3" \
        'BEGIN { printf "%.3f (%.3f-%.3f)", a / 1000, b / 1000, c / 1000 }')"
  done
}

xvfb_start || exit 1
measure "no window manager"
echo
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do  # the window manager owns the screen once it runs
  [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]] && break
  sleep 0.05
done
kill -0 "$wm" 2>/dev/null || { echo "startup: openbox did not start"; exit 1; }
measure "openbox"
