#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions from the start to the idle event loop, Pet Shop beside the
# bare window (callgrind, under Xvfb, no window manager): the whole process
# and, of it, the dynamic loader's share (ld.so: loading and binding the
# libraries, and every symbol the program imports bound at start under
# BIND_NOW). RUNS runs of each, interleaved (the two take turns at going
# first); prints the median and the range of each, and the ratio of the
# medians. A run ends once the window is mapped and the process has used no
# CPU for half a second: callgrind then writes its counts, and the process
# is killed.
#   startup_instructions.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-5}
programs=("$build/app/petshop" "$build/bench/bare_window")
labels=(petshop bare)
"$(dirname "$0")/../scripts/install-packages" valgrind x11-utils

# shellcheck source=tests/e2e/xvfb.sh
. "$(dirname "$0")/../tests/e2e/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_start || exit 1

# The self cost of each ELF object in a callgrind file, "total loader".
# Object names are compressed ("ob=(3) name" or "cob=(3) name" the first
# time, then "ob=(3)"); the cost line after a "calls=" line is a call's
# inclusive cost, not the caller's own.
costs() {
  awk '
    /^c?ob=/ { object = substr($0, index($0, "=") + 1); id = object
               if (match(object, /^\([0-9]+\)/)) {
                 id = substr(object, RSTART, RLENGTH); rest = substr(object, RLENGTH + 2)
                 if (rest != "") name[id] = rest
               } else name[id] = object
               if ($0 ~ /^ob=/) ob = name[id]
               next }
    /^calls=/ { skip = 1; next }
    /^[0-9+-]/ { if (skip) { skip = 0; next }
                 n = split($0, f, " "); cost = f[n] + 0
                 total += cost; if (ob ~ /\/ld-linux[^\/]*$/) loader += cost
                 next }
    { skip = 0 }
    END { printf "%d %d\n", total, loader }' "$1"
}

# One run of PROGRAM: "total loader" instructions to the idle loop.
run() {
  local pid t prev=-1
  rm -f "$work"/cg.*
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p" "$1" >"$work/log" 2>&1 &
  pid=$!
  for _ in $(seq 1200); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Pet Shop"' && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/log"; echo "startup_instructions: $1 ended"; exit 1; }
    sleep 0.1
  done
  for _ in $(seq 240); do  # idle: the CPU time (ticks) stops growing
    t=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    [[ $t == "$prev" ]] && break
    prev=$t
    sleep 0.5
  done
  callgrind_control -d "$pid" >/dev/null 2>&1
  for _ in $(seq 600); do
    compgen -G "$work/cg.$pid.1" >/dev/null && grep -q '^totals:' "$work/cg.$pid.1" && break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  costs "$work/cg.$pid.1"
}

for ((round = 0; round < runs; ++round)); do
  order=(0 1)
  ((round % 2 == 0)) || order=(1 0)
  for index in "${order[@]}"; do
    run "${programs[index]}" >>"$work/${labels[index]}"
  done
done

summary() {  # file column: "median (lowest-highest)" in millions, then the median
  cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)|%.0f\n", m / 1e6, v[1] / 1e6, v[NR] / 1e6, m }'
}
printf '%-30s %24s %24s %7s\n' "instructions, $runs runs" "Pet Shop, M" "bare window, M" ratio
printf '%-30s %24s %24s\n' "" "median (lowest-highest)" "median (lowest-highest)"
for column in 1 2; do
  IFS='|' read -r pet_shown pet_median <<<"$(summary petshop "$column")"
  IFS='|' read -r bare_shown bare_median <<<"$(summary bare "$column")"
  label="start to idle loop"
  ((column == 1)) || label="  of it the dynamic loader"
  printf '%-30s %24s %24s %7.3f\n' "$label" "$pet_shown" "$bare_shown" \
    "$(awk -v a="$pet_median" -v b="$bare_median" 'BEGIN { print a / b }')"
done
