#!/usr/bin/env bash
# Runs usb_history_bench under Wine in the build tree's prefix, on a display of its own
# (the dial prompt is a real window), and stops the display afterwards.
#   tests/bench/run_usb_history_bench.sh [BUILD_DIR] [runs]   (BUILD_DIR: a win64 tree)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/win64}" && pwd)"
runs="${2:-10}"
[ -f "$build/bin/usb_history_bench.exe" ] || { echo "no $build/bin/usb_history_bench.exe (build the win64 tree)"; exit 1; }
# shellcheck disable=SC1091
source "$root/scripts/wine-env.sh"
export TP_HEADLESS=${TP_HEADLESS:-1}
trap 'tp_wine_down >/dev/null 2>&1' EXIT
tp_wine_up "$build" >/dev/null 2>&1
"$WINE64" "$build/bin/usb_history_bench.exe" "$runs"
