#!/usr/bin/env bash
# telport-monitor --detect over the virtual null-modem cable, the device simulator on
# the far end (started by serial_cable.sh start WORK) playing one family: while the
# monitor listens with that family's port speed, the simulator sends one record of the
# family (the person's call); with FAMILY "-" it sends nothing. AT_OK switches the
# simulator's answers to AT lines on ("AT" alone, or a list of commands answered OK).
# Prints what the monitor prints, its exit code, and every command line the device
# received ("device got: ...", the simulator's hostlines).
#   monitor_detect.sh WORK BIN_DIR FAMILY|- BAUD|- [AT_OK]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cable="$here/../../../tests/wine/serial_cable.sh"
work=$1 bin=$2 family=$3 baud=$4 at_ok=${5:-}
# shellcheck disable=SC1091
source "$work/env" || exit 1
exec 3<>"/dev/tcp/127.0.0.1/$TP_DEVSIM_PORT" || exit 1
devsim() { echo "$1" >&3; local reply; read -r reply <&3; echo "$reply"; }

devsim "waitclosed 10000" >/dev/null
devsim "clear" >/dev/null
if [ -z "$at_ok" ]; then devsim "atanswer off" >/dev/null
elif [ "$at_ok" = AT ]; then devsim "atanswer on" >/dev/null
else devsim "atanswer on $at_ok" >/dev/null
fi

out="$(mktemp)"
bash "$cable" run "$work" "$bin/telport-monitor.exe" --detect "COM$TP_SERIAL_COM" --seconds 3 </dev/null >"$out" 2>&1 &
monitor=$!
if [ "$family" != - ]; then
  # The call comes while the port is open with the family's speed.
  for _ in $(seq 1 600); do
    kill -0 "$monitor" 2>/dev/null || break
    state="$(devsim lines)"
    if [[ "$state" == *open=1* ]] && [[ "$(devsim settings)" == *"baud=$baud "* ]]; then
      devsim "record $family 0312345678" >/dev/null
      break
    fi
    sleep 0.1
  done
fi
wait "$monitor"
code=$?
tr -d '\r' <"$out"
rm -f "$out"
devsim "atanswer off" >/dev/null
echo "exit code $code"
echo "device got: $(devsim hostlines)"
