#!/usr/bin/env bash
# telport-monitor on an ITMUX line (type 36 by default) with the ITUSB.DLL simulator
# and its script ITUSB.SIM installed in the prefix's system directory; prints what the
# monitor prints and removes the simulator again.
#   monitor_usb.sh WINE_RUN BIN_DIR [TYPE] [SECONDS]
set -uo pipefail
wine_run=$1 bin=$2 type=${3:-36} seconds=${4:-14}
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")
system="$prefix/drive_c/windows/system32"
[ -d "$system" ] || { echo "no Wine prefix at $prefix" >&2; exit 1; }
cp "$bin/simulators/ITUSB.DLL" "$bin/simulators/ITUSB.SIM" "$system/" || exit 1
"$wine_run" "$bin/telport-monitor.exe" --type "$type" --seconds "$seconds" </dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
rm -f "$system/ITUSB.DLL" "$system/ITUSB.SIM"
exit "$status"
