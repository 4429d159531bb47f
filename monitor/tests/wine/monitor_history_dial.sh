#!/usr/bin/env bash
# telport-monitor reading an ND adapter's stored calls and dialling through an ALEXON
# terminal adapter, over the virtual null-modem cable with the device simulator on the
# far end (started by serial_cable.sh start WORK). Prints what the monitor prints and,
# last, the command lines the device received.
#   monitor_history_dial.sh WORK BIN_DIR
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cable="$here/../../../tests/wine/serial_cable.sh"
work=$1 bin=$2
# shellcheck disable=SC1091
source "$work/env" || exit 1
exec 3<>"/dev/tcp/127.0.0.1/$TP_DEVSIM_PORT" || exit 1
devsim() { echo "$1" >&3; local reply; read -r reply <&3; echo "$reply"; }

devsim "waitclosed 10000" >/dev/null
devsim "history clear" >/dev/null
devsim "history add 0312345678 at=01021030" >/dev/null
devsim "history add P at=01011200" >/dev/null
bash "$cable" run "$work" "$bin/telport-monitor.exe" --type 2 --port "$TP_SERIAL_COM" \
  --history 30 --seconds 0 </dev/null | tr -d '\r'
devsim "waitclosed 10000" >/dev/null
devsim "clear" >/dev/null
bash "$cable" run "$work" "$bin/telport-monitor.exe" --type 14 --port "$TP_SERIAL_COM" \
  --dial 03-1234-5678 --dial-port 2 --seconds 0 </dev/null | tr -d '\r'
echo "device: $(devsim hostlines)"
