#!/usr/bin/env bash
# telport-monitor --capture and --detect on a port another program holds: the line
# opened by the real library in a second telport-monitor, over the virtual null-modem
# cable (started by serial_cable.sh start WORK). Prints what the diagnosis prints and
# its exit code, then the line's own end.
#   monitor_port_in_use.sh WORK BIN_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cable="$here/../../../tests/wine/serial_cable.sh"
work=$1 bin=$2
# shellcheck disable=SC1091
source "$work/env" || exit 1
exec 3<>"/dev/tcp/127.0.0.1/$TP_DEVSIM_PORT" || exit 1
devsim() { echo "$1" >&3; local reply; read -r reply <&3; echo "$reply"; }
monitor() { bash "$cable" run "$work" "$bin/telport-monitor.exe" "$@" </dev/null 2>&1 | tr -d '\r'; }

devsim "waitclosed 10000" >/dev/null
line="$(mktemp)"
monitor --type 2 --port "$TP_SERIAL_COM" --seconds 8 >"$line" &
pid=$!
devsim "waitopen 60000" >/dev/null
monitor --capture "COM$TP_SERIAL_COM" --type 2 --seconds 1 'C:\in-use.txt'
echo "capture exit code ${PIPESTATUS[0]}"
monitor --detect "COM$TP_SERIAL_COM" --seconds 1
echo "detect exit code ${PIPESTATUS[0]}"
wait "$pid"
grep -E '^(OpenCommLineEx|CloseCommLineEx)' "$line"
rm -f "$line"
