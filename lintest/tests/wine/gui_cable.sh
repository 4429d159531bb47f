#!/usr/bin/env bash
# gui_cable.sh - the world of the tool's GUI tests: a Wine prefix of their own with a
# display (Xvfb when none is given or TP_HEADLESS is set), every program inside a
# Wine virtual desktop (frames, captions, menus drawn), the form font mapped to IPA
# P Gothic, the virtual null-modem cable as COM3 with the device simulator on its
# far end.
#
#   gui_cable.sh start WORK [LANG]       set everything up (prefix kept in WORK;
#                                        LANG defaults to ja_JP.UTF-8)
#   gui_cable.sh run WORK PROGRAM ...    run a Windows program in it (at most 600 s);
#                                        TP_DEVSIM_PORT, TP_SERIAL_COM and
#                                        LINTEST_SHOTS (screenshot folder) are set;
#                                        BMP screenshots become PNG afterwards
#   gui_cable.sh stop WORK               stop what start started; safe to repeat
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

cmd="${1:-}"
work="${2:-}"
[ -n "$cmd" ] && [ -n "$work" ] || { sed -n '2,16p' "$0"; exit 2; }
shift 2
mkdir -p "$work"
work="$(cd "$work" && pwd)"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
com=3

die() { echo "gui_cable.sh: $*" >&2; exit 1; }
pid_is() { [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -- "$2"; }

stop_all() {
  local pid=""
  [ -f "$work/devsim.pid" ] && pid="$(cat "$work/devsim.pid")"
  if pid_is "$pid" devsim; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 40); do pid_is "$pid" devsim || break; sleep 0.05; done
    pid_is "$pid" devsim && kill -KILL "$pid" 2>/dev/null
  fi
  [ -f "$work/env" ] && LANG="$(sed -n "s/^export LANG='\(.*\)'$/\1/p" "$work/env")" timeout 20 "$WINESERVER" -k >/dev/null 2>&1
  pid=""
  [ -f "$work/xvfb.pid" ] && pid="$(cat "$work/xvfb.pid")"
  pid_is "$pid" Xvfb && kill "$pid" 2>/dev/null
  rm -f "$work/devsim.pid" "$work/xvfb.pid" "$work/env"
  "$root/tools/nullmodem/cable.sh" stop --dir "$work/cable" >/dev/null 2>&1
  true
}

start_all() {
  local lang="${1:-ja_JP.UTF-8}"
  stop_all
  export LANG="$lang"
  local devsim="${DEVSIM:-}"
  if [ -z "$devsim" ] || [ ! -x "$devsim" ]; then
    devsim="$work/bin/devsim"
    mkdir -p "$work/bin"
    g++ -std=c++17 -O2 -pthread -o "$devsim" "$root"/tools/devsim/{main,device,commands,server,records,escape}.cpp \
      || die "building devsim failed"
  fi

  local display="${DISPLAY:-}"
  if [ -z "$display" ] || [ -n "${TP_HEADLESS:-}" ]; then
    local n
    for n in $(seq 131 170); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$work/xvfb.pid"
    display=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  export DISPLAY="$display"

  if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$WINEPREFIX/.tp-lang" 2>/dev/null)" != "$lang" ]; then
    rm -rf "$WINEPREFIX"
    echo "creating the Wine prefix $WINEPREFIX ($lang)" >&2
    timeout 300 "$WINE64" wineboot -i </dev/null >"$work/wineboot.log" 2>&1
    timeout 30 "$WINESERVER" -w
    [ -f "$WINEPREFIX/system.reg" ] || die "no Wine prefix (see $work/wineboot.log)"
    # Every program in a virtual desktop of its own size, with frames and captions.
    timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Lintest /f >/dev/null 2>&1
    timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Lintest /d 1024x740 /f >/dev/null 2>&1
    (source "$root/scripts/wine-env.sh"; tp_wine_fonts)
    timeout 30 "$WINESERVER" -w
    echo "$lang" >"$WINEPREFIX/.tp-lang"
  fi

  "$root/tools/nullmodem/cable.sh" start --dir "$work/cable" --prefix "$WINEPREFIX" --com "$com" \
    --max-seconds 3600 >"$work/cable.env" || die "cable.sh start failed"
  # shellcheck disable=SC1091
  source "$work/cable.env"
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 20 "$WINESERVER" -p60 \
    </dev/null >/dev/null 2>&1
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 120 "$WINE64" wineboot \
    </dev/null >/dev/null 2>&1

  rm -f "$work/devsim.port"
  "$devsim" --state "$NULLMODEM_STATE" --port 0 --port-file "$work/devsim.port" --max-seconds 3600 \
    --log "$work/devsim.log" </dev/null >"$work/devsim.out" 2>&1 &
  echo $! >"$work/devsim.pid"
  for _ in $(seq 1 100); do [ -s "$work/devsim.port" ] && break; sleep 0.05; done
  [ -s "$work/devsim.port" ] || { cat "$work/devsim.out" >&2; stop_all; die "devsim did not start"; }

  {
    cat "$work/cable.env"
    echo "export TP_DEVSIM_PORT='$(cat "$work/devsim.port")'"
    echo "export TP_SERIAL_COM='$com'"
    echo "export DISPLAY='$display'"
    echo "export LANG='$lang'"
  } >"$work/env"
  echo "GUI world up ($lang, DISPLAY $display): COM$com -> $NULLMODEM_HOST_PTY, devsim on 127.0.0.1:$(cat "$work/devsim.port")"
}

case "$cmd" in
  start) start_all "${1:-}" ;;
  stop) stop_all ;;
  run)
    [ -f "$work/env" ] || die "nothing started in $work (gui_cable.sh start first)"
    # shellcheck disable=SC1091
    source "$work/env"
    export LD_PRELOAD="$NULLMODEM_PRELOAD"
    shots="${LINTEST_SHOTS_DIR:-$work/screenshots}"
    mkdir -p "$shots"
    export LINTEST_SHOTS="$(WINEPREFIX="$WINEPREFIX" "$WINE64" winepath -w "$shots" 2>/dev/null | tr -d '\r')"
    timeout --kill-after=5 600 "$WINE64" "$@"
    status=$?
    for bmp in "$shots"/*.bmp; do
      [ -e "$bmp" ] || continue
      convert "$bmp" -strip -define png:compression-level=9 "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    exit $status
    ;;
  *) sed -n '2,16p' "$0"; exit 2 ;;
esac
