#!/usr/bin/env bash
# Runs usb_bench under Wine in the win64 tree's prefix; the bench installs the ITUSB.DLL
# simulator into the prefix's system directory and removes it when done.
#   tests/bench/run_usb_bench.sh [BUILD_DIR] [calls]   (BUILD_DIR: a win64 tree)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build/win64}" && pwd)"
calls="${2:-20}"
[ -f "$build/bin/usb_bench.exe" ] || { echo "no $build/bin/usb_bench.exe (build the win64 tree)"; exit 1; }
source "$root/scripts/wine-env.sh"
export TP_HEADLESS=1
trap tp_wine_down EXIT
tp_wine_up "$build"
"$build/wine-run.sh" "$build/bin/usb_bench.exe" "$calls" | tr -d '\r'
