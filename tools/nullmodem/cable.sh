#!/usr/bin/env bash
# cable.sh - starts and stops the virtual null-modem cable (a socat pty pair
# plus its state file) and maps its host end to a COM port of a Wine prefix.
#
#   cable.sh start [--dir DIR] [--prefix WINEPREFIX] [--com N] [--device-com M]
#                  [--max-seconds S]
#       Starts socat, registers both ptys in DIR/state, links
#       WINEPREFIX/dosdevices/comN to the host end (and comM to the device
#       end if asked), writes DIR/env and prints the same `export` lines on
#       stdout, so `eval "$(cable.sh start ...)"` sets up the caller.
#       A cable already running in DIR is stopped first.  socat runs under
#       `timeout`, so a forgotten cable ends by itself after S seconds
#       (default 21600).
#   cable.sh stop [--dir DIR]
#       Stops socat, removes the COM links it made and the state file.
#       Safe to call when nothing runs.
#   cable.sh status [--dir DIR]
#       Prints the state of both ends; exit status 1 if no cable runs.
#
# DIR defaults to $NULLMODEM_DIR, else /tmp/cable-$(id -u).
# The preload library and cablectl are taken from $NULLMODEM_BIN when it
# holds them, otherwise built into DIR/bin with cc.
#
# Wine must run with LD_PRELOAD=$NULLMODEM_PRELOAD and NULLMODEM_STATE set,
# in wineserver as well as in wine64: start `wineserver -p` with them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

die() { echo "cable.sh: $*" >&2; exit 1; }

cmd="${1:-}"
[ -n "$cmd" ] && shift || true

dir="${NULLMODEM_DIR:-/tmp/cable-$(id -u)}"
prefix=""
com=3
device_com=""
max_seconds=21600
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --prefix) prefix="$2"; shift 2 ;;
    --com) com="$2"; shift 2 ;;
    --device-com) device_com="$2"; shift 2 ;;
    --max-seconds) max_seconds="$2"; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done
case "$com" in [0-9]) ;; *) die "--com takes one digit" ;; esac
case "$device_com" in ""|[0-9]) ;; *) die "--device-com takes one digit" ;; esac

# True if pid $1 is alive and its command line contains $2.
pid_is() {
  [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -- "$2"
}

build_tools() {
  local bin="${NULLMODEM_BIN:-}"
  if [ -n "$bin" ] && [ -f "$bin/libnullmodem_preload.so" ] && [ -x "$bin/cablectl" ]; then
    echo "$bin"; return
  fi
  bin="$dir/bin"
  mkdir -p "$bin"
  local cc="${CC:-cc}"
  if [ ! -f "$bin/libnullmodem_preload.so" ] || [ "$here/nullmodem_preload.c" -nt "$bin/libnullmodem_preload.so" ] \
     || [ "$here/cable_state.h" -nt "$bin/libnullmodem_preload.so" ] || [ "$here/cable_layout.h" -nt "$bin/libnullmodem_preload.so" ]; then
    "$cc" -std=c11 -O2 -Wall -U_FORTIFY_SOURCE -fPIC -shared -fvisibility=hidden \
      -o "$bin/libnullmodem_preload.so" "$here/nullmodem_preload.c" -ldl >&2 || die "building the preload library failed"
  fi
  if [ ! -x "$bin/cablectl" ] || [ "$here/cablectl.c" -nt "$bin/cablectl" ] || [ "$here/cable_state.h" -nt "$bin/cablectl" ] || [ "$here/cable_layout.h" -nt "$bin/cablectl" ]; then
    "$cc" -std=c11 -O2 -Wall -o "$bin/cablectl" "$here/cablectl.c" >&2 || die "building cablectl failed"
  fi
  echo "$bin"
}

stop_cable() {
  local pid=""
  [ -f "$dir/socat.pid" ] && pid="$(cat "$dir/socat.pid")"
  if pid_is "$pid" "socat"; then
    # $pid is `timeout`; it passes TERM on to socat, which removes its links.
    local children
    children="$(cat /proc/"$pid"/task/*/children 2>/dev/null || true)"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 60); do pid_is "$pid" "socat" || break; sleep 0.05; done
    if pid_is "$pid" "socat"; then kill -KILL "$pid" 2>/dev/null || true; fi
    for c in $children; do pid_is "$c" "socat" && kill -KILL "$c" 2>/dev/null || true; done
  fi
  rm -f "$dir/socat.pid"
  # Remove the COM links we made, unless something else has replaced them.
  if [ -f "$dir/links" ]; then
    while read -r link target; do
      [ -L "$link" ] && [ "$(readlink "$link")" = "$target" ] && rm -f "$link"
    done <"$dir/links"
    rm -f "$dir/links"
  fi
  rm -f "$dir/state" "$dir/env" "$dir/host" "$dir/device"
}

link_com() { # prefix digit pty
  local dd="$1/dosdevices"
  mkdir -p "$dd"
  ln -sfn "$3" "$dd/com$2"
  echo "$dd/com$2 $3" >>"$dir/links"
}

start_cable() {
  command -v socat >/dev/null || die "socat is not installed (scripts/setup.sh)"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  stop_cable
  local bin
  bin="$(build_tools)"

  : >"$dir/socat.log"
  timeout --kill-after=2 "$max_seconds" \
    socat -d -d pty,raw,echo=0,link="$dir/host" pty,raw,echo=0,link="$dir/device" \
    </dev/null >>"$dir/socat.log" 2>&1 &
  echo $! >"$dir/socat.pid"

  local ok=""
  for _ in $(seq 1 100); do
    if [ -L "$dir/host" ] && [ -L "$dir/device" ] && [ -c "$dir/host" ] && [ -c "$dir/device" ]; then ok=1; break; fi
    pid_is "$(cat "$dir/socat.pid")" socat || break
    sleep 0.05
  done
  if [ -z "$ok" ]; then
    cat "$dir/socat.log" >&2
    stop_cable
    die "socat did not create the pty pair"
  fi
  local host_pty device_pty
  host_pty="$(readlink -f "$dir/host")"
  device_pty="$(readlink -f "$dir/device")"
  "$bin/cablectl" init "$dir/state" "$host_pty" "$device_pty" || { stop_cable; die "cablectl init failed"; }

  : >"$dir/links"
  local com_name=""
  if [ -n "$prefix" ]; then
    link_com "$prefix" "$com" "$host_pty"
    com_name="COM$com"
    [ -n "$device_com" ] && link_com "$prefix" "$device_com" "$device_pty"
  fi

  {
    echo "export NULLMODEM_DIR='$dir'"
    echo "export NULLMODEM_STATE='$dir/state'"
    echo "export NULLMODEM_HOST_PTY='$host_pty'"
    echo "export NULLMODEM_DEVICE_PTY='$device_pty'"
    echo "export NULLMODEM_PRELOAD='$bin/libnullmodem_preload.so'"
    echo "export NULLMODEM_CABLECTL='$bin/cablectl'"
    echo "export NULLMODEM_COM='$com_name'"
  } >"$dir/env"
  cat "$dir/env"
}

case "$cmd" in
  start) start_cable ;;
  stop) stop_cable ;;
  status)
    pid=""; [ -f "$dir/socat.pid" ] && pid="$(cat "$dir/socat.pid")"
    if ! pid_is "$pid" socat || [ ! -f "$dir/state" ]; then echo "no cable in $dir"; exit 1; fi
    bin="$(build_tools)"
    "$bin/cablectl" show "$dir/state"
    ;;
  *) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
