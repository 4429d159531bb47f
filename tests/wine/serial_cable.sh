#!/usr/bin/env bash
# serial_cable.sh - the world of the serial line tests under Wine: a Wine prefix of
# their own whose wineserver sees the virtual null-modem cable (tools/nullmodem) as
# COM3 (and as COM12), and the device simulator (tools/devsim) on the cable's other end.
#
#   serial_cable.sh start WORK            set everything up (the prefix is kept in WORK)
#   serial_cable.sh run WORK PROGRAM ...  run a Windows program in it (at most 170 s);
#                                         it finds the simulator through TP_DEVSIM_PORT
#   serial_cable.sh stop WORK             stop what start started; safe to repeat
#
# DEVSIM may name a built simulator; otherwise it is built into WORK/bin.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

cmd="${1:-}"
work="${2:-}"
[ -n "$cmd" ] && [ -n "$work" ] || { sed -n '2,13p' "$0"; exit 2; }
shift 2
mkdir -p "$work"
work="$(cd "$work" && pwd)"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
com=3
com_high=12

die() { echo "serial_cable.sh: $*" >&2; exit 1; }

# True if pid $1 runs and its command line contains $2.
pid_is() {
  [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -- "$2"
}

stop_all() {
  local pid=""
  [ -f "$work/devsim.pid" ] && pid="$(cat "$work/devsim.pid")"
  if pid_is "$pid" devsim; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 40); do pid_is "$pid" devsim || break; sleep 0.05; done
    pid_is "$pid" devsim && kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$work/devsim.pid" "$work/env" "$WINEPREFIX/dosdevices/com$com_high"
  timeout 20 "$WINESERVER" -k >/dev/null 2>&1
  "$root/tools/nullmodem/cable.sh" stop --dir "$work/cable" >/dev/null 2>&1
  true
}

build_devsim() {
  if [ -n "${DEVSIM:-}" ] && [ -x "$DEVSIM" ]; then echo "$DEVSIM"; return; fi
  local out="$work/bin/devsim"
  bash "$root/tools/devsim/build.sh" "$out" || return 1
  echo "$out"
}

start_all() {
  stop_all
  local devsim
  devsim="$(build_devsim)" || die "building devsim failed"

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX" >&2
    timeout 240 "$WINE64" wineboot -i </dev/null >"$work/wineboot.log" 2>&1
    timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
      </dev/null >>"$work/wineboot.log" 2>&1
    timeout 30 "$WINESERVER" -w
    [ -f "$WINEPREFIX/system.reg" ] || die "no Wine prefix (see $work/wineboot.log)"
  fi

  "$root/tools/nullmodem/cable.sh" start --dir "$work/cable" --prefix "$WINEPREFIX" --com "$com" \
    --max-seconds 1800 >"$work/cable.env" || die "cable.sh start failed"
  # shellcheck disable=SC1091
  source "$work/cable.env"
  # The same cable as COM12 too: ports above 9 are opened by their device path.
  ln -sfn "$NULLMODEM_HOST_PTY" "$WINEPREFIX/dosdevices/com$com_high"

  # The opens of the port happen in wineserver: it needs the preload library too. It
  # ends by itself 60 s after its last client, should stop never come. Its output
  # goes nowhere: a caller reading ours (ctest) would wait for it to end.
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 20 "$WINESERVER" -p60 \
    </dev/null >/dev/null 2>&1
  # Start the prefix's services now, detached from any test's output (wineboot would
  # wait a minute for a desktop this display-less prefix never gets).
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 60 "$WINE64" cmd /c exit \
    </dev/null >/dev/null 2>&1

  rm -f "$work/devsim.port"
  "$devsim" --state "$NULLMODEM_STATE" --port 0 --port-file "$work/devsim.port" --max-seconds 1800 \
    --log "$work/devsim.log" </dev/null >"$work/devsim.out" 2>&1 &
  echo $! >"$work/devsim.pid"
  for _ in $(seq 1 100); do [ -s "$work/devsim.port" ] && break; sleep 0.05; done
  [ -s "$work/devsim.port" ] || { cat "$work/devsim.out" >&2; stop_all; die "devsim did not start"; }

  {
    cat "$work/cable.env"
    echo "export TP_DEVSIM_PORT='$(cat "$work/devsim.port")'"
    echo "export TP_SERIAL_COM='$com'"
    echo "export TP_SERIAL_COM_HIGH='$com_high'"
  } >"$work/env"
  echo "serial cable up: COM$com -> $NULLMODEM_HOST_PTY, devsim on 127.0.0.1:$(cat "$work/devsim.port")"
}

case "$cmd" in
  start) start_all ;;
  stop) stop_all ;;
  run)
    [ -f "$work/env" ] || die "nothing started in $work (serial_cable.sh start first)"
    # shellcheck disable=SC1091
    source "$work/env"
    export LD_PRELOAD="$NULLMODEM_PRELOAD"
    exec timeout --kill-after=5 170 "$WINE64" "$@"
    ;;
  *) sed -n '2,13p' "$0"; exit 2 ;;
esac
