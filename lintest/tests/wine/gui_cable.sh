#!/usr/bin/env bash
# gui_cable.sh - the world of the tool's GUI tests (scripts/wine-cable.sh): a Wine prefix
# of their own with a display (Xvfb when none is given or TP_HEADLESS is set), every
# program inside a Wine virtual desktop (frames, captions, menus drawn), the form font
# mapped to IPA P Gothic, the virtual null-modem cable as COM3 (and as COM12 too, a port
# above 9 as USB-serial adapters get; the system's serial device map does not list it
# unless a test writes it there) with the device simulator on its far end.
#
#   gui_cable.sh start WORK [LANG]       set everything up (prefix kept in WORK;
#                                        LANG defaults to ja_JP.UTF-8)
#   gui_cable.sh run WORK PROGRAM ...    run a Windows program in it; TP_DEVSIM_PORT,
#                                        TP_SERIAL_COM and LINTEST_SHOTS (screenshot
#                                        folder, $LINTEST_SHOTS_DIR or WORK/screenshots)
#                                        are set; BMP screenshots become PNG afterwards
#   gui_cable.sh stop WORK               stop what start started; safe to repeat
set -uo pipefail
# shellcheck source=scripts/wine-cable.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-cable.sh"

cmd="${1:-}"
work="${2:-}"
[ -n "$cmd" ] && [ -n "$work" ] || { sed -n '2,15p' "$0"; exit 2; }
shift 2

case "$cmd" in
  start)
    lang="${1:-ja_JP.UTF-8}"
    tp_cable_up "$work" --gui --lang "$lang" --com 3 --com-high 12 || exit 1
    echo "GUI world up ($lang, DISPLAY $DISPLAY): COM$TP_SERIAL_COM -> $NULLMODEM_HOST_PTY, devsim on 127.0.0.1:$TP_DEVSIM_PORT" ;;
  stop) tp_cable_down "$work" ;;
  run)
    [ -f "$work/env" ] || { echo "gui_cable.sh: nothing started in $work (gui_cable.sh start first)" >&2; exit 1; }
    shots="${LINTEST_SHOTS_DIR:-$work/screenshots}"
    mkdir -p "$shots"
    LINTEST_SHOTS="$(source "$work/env"; "$WINE64" winepath -w "$shots" 2>/dev/null | tr -d '\r')"
    export LINTEST_SHOTS
    tp_cable_run "$work" "$@"
    status=$?
    for bmp in "$shots"/*.bmp; do
      [ -e "$bmp" ] || continue
      convert "$bmp" -strip -define png:compression-level=9 "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    exit $status
    ;;
  *) sed -n '2,15p' "$0"; exit 2 ;;
esac
