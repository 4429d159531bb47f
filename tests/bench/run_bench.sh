#!/usr/bin/env bash
# Runs one benchmark of a win64 build under Wine, in the cable world of the benchmarks
# (scripts/wine-cable.sh: a prefix of their own in BUILD_DIR/bench-wine, a hidden
# display, the virtual null-modem cable as COM3 with the device simulator on its far
# end), and stops everything afterwards, also on failure. The USB benchmarks install
# the ITUSB.DLL simulator into the prefix's system directory themselves and remove it
# when done.
#
#   tests/bench/run_bench.sh [--build BUILD_DIR] NAME [ARGS...]
#     NAME  serial        every serial family: record on the wire, open, close, latency
#                         ARGS: [records] per latency run (default 40) [cycles] (10)
#           history       serial stored calls and dial-out   ARGS: [runs] (default 10)
#                         [reads] (stored calls only)
#           usb           USB and ITMUX lines                ARGS: [calls] (default 20)
#           usb_history   USB stored calls and dial prompt   ARGS: [runs] (default 10)
#           lines         two lines open: working set, idle CPU, CPU at a call a second
#                         ARGS: [idle seconds] (default 60) [call seconds] (default 20)
#           first_paint   Lintest.exe start to first page painted, against an empty
#                         window program                     ARGS: [runs] (default 10)
#     BUILD_DIR defaults to build/win64.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/win64"
if [ "${1:-}" = --build ]; then build="$2"; shift 2; fi
name="${1:-}"
case "$name" in
  serial|history|usb|usb_history|lines|first_paint) shift ;;
  *) sed -n '2,19p' "$0"; exit 2 ;;
esac
build="$(cd "$build" && pwd)" || exit 1
exe="$build/bin/${name}_bench.exe"
[ -f "$exe" ] || { echo "no $exe (build the win64 tree)"; exit 1; }

# shellcheck source=scripts/wine-cable.sh
source "$root/scripts/wine-cable.sh"
export TP_HEADLESS="${TP_HEADLESS:-1}"
work="$build/bench-wine"
trap 'tp_cable_down "$work"' EXIT
tp_cable_up "$work" --com 3 >/dev/null || exit 1
# A benchmark runs as long as its counts make it, within the world's hour.
TP_RUN_SECONDS=3600 tp_cable_run "$work" "$exe" "$@" | tr -d '\r'
