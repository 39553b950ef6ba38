#!/usr/bin/env bash
# Start-up of Pet Shop beside a bare Qt window with the same controls: time
# to the mapped window, time to its first drawing, and peak resident memory;
# RUNS interleaved runs each under Xvfb, medians, and the ratio of the two.
#   startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-21}
probe=$build/bench/startup_probe
# shellcheck source=tests/e2e/xvfb.sh
. "$(dirname "$0")/../tests/e2e/xvfb.sh"
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
xvfb_start || exit 1
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

for program in "$build/app/petshop" "$build/bench/bare_window"; do  # warm the caches
  "$probe" "Pet Shop" "$program" >/dev/null
done
for _ in $(seq "$runs"); do
  "$probe" "Pet Shop" "$build/app/petshop" >>"$work/petshop"
  "$probe" "Pet Shop" "$build/bench/bare_window" >>"$work/bare"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { cut -d' ' -f"$1" "$2" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '%-30s %12s %12s %7s\n' "median of $runs runs" "Pet Shop" "bare window" "ratio"
row() {  # label, column
  local mine bare
  mine=$(column "$2" "$work/petshop")
  bare=$(column "$2" "$work/bare")
  printf '%-30s %12s %12s %7s\n' "$1" "$mine" "$bare" "$(ratio "$mine" "$bare")"
}
row "start to mapped window, ms" 1
row "start to first drawing, ms" 2
row "peak resident memory, kB" 3
