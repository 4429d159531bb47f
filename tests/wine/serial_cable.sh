#!/usr/bin/env bash
# serial_cable.sh - the world of the serial line tests under Wine (scripts/wine-cable.sh):
# a display-less Wine prefix of their own whose wineserver sees the virtual null-modem
# cable as COM3 (and as COM12), and the device simulator on the cable's other end; a
# second cable as COM4 with a simulator of its own (TP_DEVSIM2_PORT), for two lines at once.
#
#   serial_cable.sh start WORK            set everything up (the prefix is kept in WORK)
#   serial_cable.sh run WORK PROGRAM ...  run a Windows program in it; it finds the
#                                         simulator through TP_DEVSIM_PORT
#   serial_cable.sh stop WORK             stop what start started; safe to repeat
set -uo pipefail
# shellcheck source=scripts/wine-cable.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-cable.sh"

cmd="${1:-}"
work="${2:-}"
[ -n "$cmd" ] && [ -n "$work" ] || { sed -n '2,9p' "$0"; exit 2; }
shift 2

case "$cmd" in
  start)
    tp_cable_up "$work" --no-display --com 3 --com-high 12 --second-com 4 || exit 1
    echo "serial cable up: COM$TP_SERIAL_COM -> $NULLMODEM_HOST_PTY, devsim on 127.0.0.1:$TP_DEVSIM_PORT" ;;
  stop) tp_cable_down "$work" ;;
  run) tp_cable_run "$work" "$@" ;;
  *) sed -n '2,9p' "$0"; exit 2 ;;
esac
