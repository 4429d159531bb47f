#!/usr/bin/env bash
# The main job: the console host telport-monitor under Wine, loading the real
# Telport3.dll, listing its device kinds. Headless (Xvfb) when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$(nproc)" --target Telport3 telport-monitor

source scripts/wine-env.sh
trap tp_wine_down EXIT
tp_wine_up "$root/build/win64"

"$WINE64" dist/win64/telport-monitor.exe --extended
