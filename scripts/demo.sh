#!/usr/bin/env bash
# The main job: the console host telport-monitor under Wine, loading the real
# Telport3.dll, opens an "NTT ナンバーディスプレイアダプタ30" line (type 2) on COM3.
# The device is simulated (tools/devsim) on the far end of a virtual null-modem cable
# (tools/nullmodem) and sends five calls; the host prints each number as it arrives.
# Headless (Xvfb) when there is no display. Options: --seconds N (default 16).
# --wizard: the connection test tool instead, from a call on the device to the number
# on the screen (scripts/demo-wizard.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--wizard" ] && { shift; exec bash scripts/demo-wizard.sh "$@"; }
root=$(pwd)
seconds=16
[ "${1:-}" = "--seconds" ] && seconds=$2

bash scripts/setup.sh
echo "demo: building"
cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target nullmodem_preload cablectl devsim >/dev/null
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$(nproc)" --target Telport3 telport-monitor >/dev/null

source scripts/wine-env.sh
work="$root/build/demo"
mkdir -p "$work"
devsim_pid=""
cleanup() {
  [ -n "$devsim_pid" ] && kill "$devsim_pid" 2>/dev/null || true
  tp_wine_down
  tools/nullmodem/cable.sh stop --dir "$work/cable" >/dev/null 2>&1 || true
}
trap cleanup EXIT

tp_wine_prefix "$root/build/win64"
export NULLMODEM_BIN="$root/build/native/tools/bin"
eval "$(tools/nullmodem/cable.sh start --dir "$work/cable" --prefix "$WINEPREFIX" --com 3 --max-seconds 600)"
rm -f "$work/devsim.log"
build/native/tools/bin/devsim --state "$NULLMODEM_STATE" --script scripts/demo-calls.txt \
  --log "$work/devsim.log" --max-seconds $((seconds + 60)) > "$work/devsim.out" 2>&1 &
devsim_pid=$!
tp_wine_server "$NULLMODEM_PRELOAD"

echo "demo: telport-monitor on COM3, simulated NTT number display adapter (device log: $work/devsim.log)"
LD_PRELOAD="$NULLMODEM_PRELOAD" "$WINE64" dist/win64/telport-monitor.exe --type 2 --port 3 \
  --seconds "$seconds" | tr -d '\r'
echo "demo: what the device received from the library (ACK = 06):"
grep ' rx ' "$work/devsim.log" | sed 's/^/  /'
