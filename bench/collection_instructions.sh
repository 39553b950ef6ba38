#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per operation of every collection_bench cell (callgrind,
# counting only the cell's operations: collection_bench --instructions, whose
# Measured() holds them). The counts do not move with the machine's load, so
# one run of each cell is the figure; /fair and /plain as in collection_bench.
#   collection_instructions.sh BUILD_DIR [N...]     (N: 1000 unless given)
set -euo pipefail
bench=$1/bench/collection_bench
shift
sizes=("${@:-1000}")
"$(dirname "$0")/../scripts/install-packages" valgrind
contenders=(CPets HashMapAndList CompactDict FnvCompactDict FairDict)
phases=(Add ItemInOrder ItemShuffled Enumerate RemoveEverySecond EnumerateAfter Release)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # contender phase n: instructions per operation
  local operations
  operations=$(valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    --collect-atstart=no --toggle-collect='*Measured*' \
    "$bench" --instructions "$1" "$2" "$3" 2>/dev/null | awk '/^operations/ { print $2 }')
  awk -v ops="$operations" '/^totals:/ { printf "%.1f\n", $2 / ops }' "$work/out"
}

printf 'instructions per operation (callgrind)\n'
printf '%-17s %7s' phase N
printf ' %14s' "${contenders[@]}"
printf ' %7s %7s\n' /plain /fair
for phase in "${phases[@]}"; do
  for n in "${sizes[@]}"; do
    values=()
    for contender in "${contenders[@]}"; do
      values+=("$(count "$contender" "$phase" "$n")")
    done
    printf '%-17s %7s' "$phase" "$n"
    printf ' %14s' "${values[@]}"
    awk -v c="${values[0]}" -v p="${values[3]}" -v f="${values[4]}" \
      'BEGIN { printf " %7.2f %7.2f\n", c / p, c / f }'
  done
done
