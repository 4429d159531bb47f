#!/usr/bin/env bash
# A capture made with telport-monitor --capture against the device simulator, then
# replayed by the simulator into the real library opened by telport-monitor's host
# window: both must give the same numbers. Over the virtual null-modem cable (started by
# serial_cable.sh start WORK).
#   monitor_capture_replay.sh WORK BIN_DIR capture FAMILY TYPE [KEEP]
#       capture three calls of FAMILY with kind TYPE, replay the capture; KEEP: copy the
#       capture file there (how the fixtures were made)
#   monitor_capture_replay.sh WORK BIN_DIR replay FIXTURE TYPE
#       replay a kept capture into the library
# Prints the monitor's output, then "capture numbers: ..." (capture mode) and
# "library numbers: ...".
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cable="$here/../../../tests/wine/serial_cable.sh"
work=$1 bin=$2 mode=$3
# shellcheck disable=SC1091
source "$work/env" || exit 1
exec 3<>"/dev/tcp/127.0.0.1/$TP_DEVSIM_PORT" || exit 1
devsim() { echo "$1" >&3; local reply; read -r reply <&3; echo "$reply"; }
monitor() { bash "$cable" run "$work" "$bin/telport-monitor.exe" "$@" </dev/null 2>&1 | tr -d '\r'; }

devsim "waitclosed 10000" >/dev/null
devsim "atanswer off" >/dev/null
devsim "clear" >/dev/null

if [ "$mode" = capture ]; then
  family=$4 type=$5 keep=${6:-}
  capture="$WINEPREFIX/drive_c/capture-$family.txt"
  rm -f "$capture"
  out="$(mktemp)"
  monitor --capture "COM$TP_SERIAL_COM" --type "$type" --seconds 6 'C:\capture-'"$family"'.txt' >"$out" &
  pid=$!
  devsim "waitopen 60000" >/dev/null
  sleep 1.5   # the kind's set-up commands go first (up to 800 ms)
  devsim "record $family 0312345678 at=01231045" >/dev/null
  sleep 0.5
  devsim "record $family P at=01231046" >/dev/null
  sleep 0.5
  devsim "record $family 09011112222 pieces=3 pause=100 at=01231047" >/dev/null
  wait "$pid"
  cat "$out"
  echo "capture numbers: $(sed -n 's/^ *number //p' "$out" | tr '\n' ' ')"
  rm -f "$out"
  [ -n "$keep" ] && cp "$capture" "$keep/capture-$family.txt"
  fixture="$capture"
else
  fixture=$4 type=$5
fi

# The replay into the library: the capture's timing counts from the open, as the
# capture's own times do.
out="$(mktemp)"
monitor --type "$type" --port "$TP_SERIAL_COM" --seconds 8 >"$out" &
pid=$!
devsim "waitopen 60000" >/dev/null
echo "replay: $(devsim "replay $fixture")"
wait "$pid"
sed -n '/^OpenCommLineEx/,$p' "$out"
echo "library numbers: $(sed -n 's/.*WM_CALLERNUMBER  code [0-9]* *//p' "$out" | tr '\n' ' ')"
rm -f "$out"
