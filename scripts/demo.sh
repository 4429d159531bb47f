#!/usr/bin/env bash
# The main job: the console host telport-monitor under Wine, loading the real
# Telport3.dll, opens an "NTT ナンバーディスプレイアダプタ30" line (type 2) on COM3.
# The device is simulated (simulators/device_sim) on the far end of a virtual null-modem cable
# (tools/nullmodem) and sends five calls; the host prints each number as it arrives.
# Headless (Xvfb) when there is no display. Options: --seconds N (default 16).
#
# With --usb: an "NEC Aterm ITX70/D・ITX80/D (USB)" line (type 36) instead, the
# ITUSB.DLL simulator and its script ITUSB.SIM installed in the Wine prefix's system
# directory for the run (docs/ITUSB-SIMULATOR.md); five scripted calls arrive.
#
# --wizard: the connection test tool instead, from a call on the device to the number
# on the screen (scripts/demo-wizard.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--wizard" ] && { shift; exec bash scripts/demo-wizard.sh "$@"; }
root=$(pwd)
seconds=16
usb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --usb) usb=1; shift ;;
    *) echo "usage: demo.sh [--usb | --wizard] [--seconds N]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh

if [ -n "$usb" ]; then
  echo "demo: building"
  cmake --preset win64 >/dev/null
  cmake --build build/win64 -j"$(nproc)" --target Telport3 telport-monitor itusb_sim >/dev/null
  source scripts/wine-env.sh
  trap tp_wine_down EXIT
  tp_wine_up "$root/build/win64"
  echo "demo: telport-monitor on a USB terminal adapter (type 36), simulated by the ITUSB.DLL simulator"
  bash monitor/tests/wine/monitor_usb.sh build/win64/wine-run.sh "$root/dist/tools/win64" 36 "$seconds"
  exit $?
fi
echo "demo: building"
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$(nproc)" --target Telport3 telport-monitor >/dev/null

source scripts/wine-cable.sh
work="$root/build/demo"
trap 'tp_cable_down "$work"' EXIT
tp_cable_up "$work" --com 3 --script scripts/demo-calls.txt

echo "demo: telport-monitor on COM3, simulated NTT number display adapter (device log: $work/devsim.log)"
TP_RUN_SECONDS=$((seconds + 60)) tp_cable_run "$work" dist/tools/win64/telport-monitor.exe --type 2 --port 3 --seconds "$seconds" | tr -d '\r'
echo "demo: what the device received from the library (ACK = 06):"
grep ' rx ' "$work/devsim.log" | sed 's/^/  /'
