#!/usr/bin/env bash
# build.sh OUT - builds the device simulator into OUT from every source of this folder
# (tests aside), again only when a source or the cable's state header is newer than OUT.
# The one build line the test scripts share, so a new source file is never left out.
set -euo pipefail
out=$1
here="$(cd "$(dirname "$0")" && pwd)"
sources=()
for f in "$here"/*.cpp; do
  case "$f" in *_test.cpp) ;; *) sources+=("$f") ;; esac
done
# The capture file's reader (replay) is the portable one of the field diagnosis.
core="$here/../../telport3/core"
sources+=("$core/diag_capture.cpp")
newest="$(ls -t "$here"/*.cpp "$here"/*.h "$core"/diag_capture.* "$core/serial_rules.h" "$core/kinds.h" "$here/../../tools/nullmodem/cable_state.h" "$here/../../tools/nullmodem/cable_layout.h" | head -1)"
if [ ! -x "$out" ] || [ "$newest" -nt "$out" ]; then
  mkdir -p "$(dirname "$out")"
  g++ -std=c++17 -O2 -Wall -pthread -I"$core" -I"$here/../../interface" -o "$out" "${sources[@]}" >&2
fi
