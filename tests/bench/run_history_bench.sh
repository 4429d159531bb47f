#!/usr/bin/env bash
# Runs history_bench under Wine against the device simulator on the virtual
# null-modem cable, and stops everything afterwards (also on failure).
#   tests/bench/run_history_bench.sh [BUILD_DIR] [runs]   (BUILD_DIR: a win64 tree)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/win64}" && pwd)"
runs="${2:-10}"
work="$build/serial-wine-bench"
cable="$root/tests/wine/serial_cable.sh"
[ -f "$build/bin/history_bench.exe" ] || { echo "no $build/bin/history_bench.exe (build the win64 tree)"; exit 1; }
trap 'bash "$cable" stop "$work"' EXIT
bash "$cable" start "$work" || exit 1
bash "$cable" run "$work" "$build/bin/history_bench.exe" "$runs"
