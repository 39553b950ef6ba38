#!/usr/bin/env bash
# Start-up time to the mapped window and peak resident memory of Pet Shop
# beside a bare Qt window with the same controls: RUNS interleaved runs each
# under Xvfb, medians, and the ratio of the two.
#   startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-21}
probe=$build/bench/startup_probe
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
exec {displayfd}>"$work/display"
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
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
p_time=$(cut -d' ' -f1 "$work/petshop" | median)
b_time=$(cut -d' ' -f1 "$work/bare" | median)
p_rss=$(cut -d' ' -f2 "$work/petshop" | median)
b_rss=$(cut -d' ' -f2 "$work/bare" | median)
printf '%-28s %12s %12s %7s\n' "median of $runs runs" "Pet Shop" "bare window" "ratio"
printf '%-28s %12.2f %12.2f %7.3f\n' "start to mapped window, ms" "$p_time" "$b_time" \
  "$(awk -v a="$p_time" -v b="$b_time" 'BEGIN { print a / b }')"
printf '%-28s %12d %12d %7.3f\n' "peak resident memory, kB" "$p_rss" "$b_rss" \
  "$(awk -v a="$p_rss" -v b="$b_rss" 'BEGIN { print a / b }')"
