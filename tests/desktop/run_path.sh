#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Neither the build tree's program nor the installed one carries a run path:
# an empty entry in one would make the loader search the current directory
# for the toolkit's libraries.   run_path.sh BUILD_DIR PROGRAM
set -euo pipefail
build=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
status=0
for binary in "$program" "$work/prefix/bin/petshop"; do
  if readelf -d "$binary" | grep -E '\((RPATH|RUNPATH)\)'; then
    echo "run path: $binary has one"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "run path: none in the build tree's program or the installed one"
exit "$status"
