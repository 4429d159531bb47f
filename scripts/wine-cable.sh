# Sourced by every script that runs Windows programs against a simulated serial
# device: the "cable world" of a work folder. One Wine prefix of its own, a display or
# none, the virtual null-modem cable (tools/nullmodem) with its host end as COM<N>, the
# device simulator (simulators/device_sim) on the far end, and a wineserver that sees the cable.
#
#   tp_cable_up WORK [options]     start it all (what runs in WORK is stopped first)
#     --gui           programs run in a Wine virtual desktop ("Lintest", 1024x740) with
#                     frames, captions and menus; the form font mapped to IPA fonts
#     --no-display    no display at all (Wine's null graphics driver): console programs
#                     (default: a display, the given one or a hidden Xvfb)
#     --lang LOCALE   the prefix's locale (default ja_JP.UTF-8, code page 932); a prefix
#                     made with another locale or display kind is made again
#     --com N         the cable's host end as COM<N> (default 3)
#     --com-high M    the same end as COM<M> too (ports above 9 open by device path)
#     --script FILE   the simulator plays FILE (devsim commands) once started
#     --second-com N  a second cable with its own device simulator, its host end as
#                     COM<N> (both lines of the library at once on two ports)
#     --second-script FILE  the second simulator plays FILE once started
#     --seconds S     how long the world lives at most (default 3600)
#   tp_cable_run WORK PROGRAM ARGS...   run a Windows program in it, at most
#                   $TP_RUN_SECONDS (default 290: under a Wine test's 300 s limit)
#   tp_cable_server WORK                (re)start its wineserver, preloaded
#   tp_cable_down WORK                  stop what tp_cable_up started; safe to repeat
#   tp_cable_tools                      the cable's tools and the simulator, built once
#
# WORK/env holds the world for the programs in it: the cable's NULLMODEM_* variables,
# WINEPREFIX, LANG, DISPLAY, TP_DEVSIM (the simulator), TP_DEVSIM_PORT (its control
# port on 127.0.0.1), TP_SERIAL_COM and TP_SERIAL_COM_HIGH; with --second-com also
# NULLMODEM_STATE2, TP_SERIAL_COM2 and TP_DEVSIM2_PORT. The simulators' logs are
# WORK/devsim.log and WORK/devsim2.log.
#
# One time-limit rule: every process of the world (cable, simulator, display) ends by
# itself after --seconds, the wineserver a minute after its last client; a program run
# in it after $TP_RUN_SECONDS.
#
# Tools: $DEVSIM and $NULLMODEM_BIN (a native build's tools/bin) when given; otherwise
# built from the sources once into build/cable-tools/, again only when a source changed.

# shellcheck source=scripts/wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
TP_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TP_CABLE_SH="$TP_ROOT/tools/nullmodem/cable.sh"
TP_DEVSIM_BUILD="$TP_ROOT/simulators/device_sim/build.sh"

# True if pid $1 runs and its command line contains $2.
tp_pid_is() {
  [ -n "$1" ] && [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -- "$2"
}

# Sets TP_DEVSIM and NULLMODEM_BIN (both exported).
tp_cable_tools() {
  local bin="$TP_ROOT/build/cable-tools"
  if [ -z "${DEVSIM:-}" ] || [ ! -x "$DEVSIM" ]; then
    bash "$TP_DEVSIM_BUILD" "$bin/devsim" || { echo "tp_cable_tools: building devsim failed" >&2; return 1; }
    export TP_DEVSIM="$bin/devsim"
  else
    export TP_DEVSIM="$DEVSIM"
  fi
  # cable.sh builds its preload library and cablectl into NULLMODEM_BIN when they
  # are missing there.
  export NULLMODEM_BIN="${NULLMODEM_BIN:-$bin}"
}

tp_cable_up() {
  local work="${1:?tp_cable_up WORK [options]}"
  shift
  local display=x lang=ja_JP.UTF-8 com=3 com_high="" script="" seconds=3600 com2="" script2=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --gui) display=desktop; shift ;;
      --no-display) display=none; shift ;;
      --lang) lang="$2"; shift 2 ;;
      --com) com="$2"; shift 2 ;;
      --com-high) com_high="$2"; shift 2 ;;
      --script) script="$2"; shift 2 ;;
      --seconds) seconds="$2"; shift 2 ;;
      --second-com) com2="$2"; shift 2 ;;
      --second-script) script2="$2"; shift 2 ;;
      *) echo "tp_cable_up: unknown option $1" >&2; return 2 ;;
    esac
  done
  mkdir -p "$work"
  work="$(cd "$work" && pwd)"
  tp_cable_down "$work"
  tp_cable_tools || return 1
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG="$lang"

  if [ "$display" = none ]; then
    unset DISPLAY
  elif [ -z "${DISPLAY:-}" ] || [ -n "${TP_HEADLESS:-}" ]; then
    tp_xvfb_start "$seconds" || { echo "tp_cable_up: no display" >&2; return 1; }
    echo "$TP_XVFB_PID" >"$work/xvfb.pid"
    unset TP_XVFB_PID
  fi

  tp_cable_prefix "$work" "$display $lang" || return 1

  "$TP_CABLE_SH" start --dir "$work/cable" --prefix "$WINEPREFIX" --com "$com" \
    --max-seconds "$seconds" >"$work/cable.env" || { echo "tp_cable_up: cable.sh start failed" >&2; return 1; }
  # shellcheck disable=SC1091
  source "$work/cable.env"
  [ -n "$com_high" ] && ln -sfn "$NULLMODEM_HOST_PTY" "$WINEPREFIX/dosdevices/com$com_high"
  local state2=""
  if [ -n "$com2" ]; then
    NULLMODEM_DIR="" "$TP_CABLE_SH" start --dir "$work/cable2" --prefix "$WINEPREFIX" --com "$com2" \
      --max-seconds "$seconds" >"$work/cable2.env" || { echo "tp_cable_up: second cable failed" >&2; return 1; }
    state2="$(sed -n "s/^export NULLMODEM_STATE='\(.*\)'$/\1/p" "$work/cable2.env")"
  fi

  {
    cat "$work/cable.env"
    echo "export WINEPREFIX='$WINEPREFIX'"
    echo "export WINEDEBUG=-all"
    echo "export LANG='$lang'"
    if [ -n "${DISPLAY:-}" ]; then echo "export DISPLAY='$DISPLAY'"; else echo "unset DISPLAY"; fi
    echo "export TP_DEVSIM='$TP_DEVSIM'"
    echo "export TP_SERIAL_COM='$com'"
    echo "export TP_SERIAL_COM_HIGH='$com_high'"
    if [ -n "$com2" ]; then
      echo "export NULLMODEM_STATE2='$state2'"
      echo "export TP_SERIAL_COM2='$com2'"
    else
      echo "unset NULLMODEM_STATE2 TP_SERIAL_COM2 TP_DEVSIM2_PORT"
    fi
    echo "TP_WORLD_DISPLAY='$display'"
  } >"$work/env"
  tp_cable_server "$work"

  rm -f "$work/devsim.port" "$work/devsim.log"
  local args=(--state "$NULLMODEM_STATE" --port 0 --port-file "$work/devsim.port" --log "$work/devsim.log"
              --max-seconds "$seconds")
  [ -n "$script" ] && args+=(--script "$script")
  "$TP_DEVSIM" "${args[@]}" </dev/null >"$work/devsim.out" 2>&1 &
  echo $! >"$work/devsim.pid"
  for _ in $(seq 1 100); do [ -s "$work/devsim.port" ] && break; sleep 0.05; done
  if [ ! -s "$work/devsim.port" ]; then
    cat "$work/devsim.out" >&2
    tp_cable_down "$work"
    echo "tp_cable_up: devsim did not start" >&2
    return 1
  fi
  echo "export TP_DEVSIM_PORT='$(cat "$work/devsim.port")'" >>"$work/env"
  if [ -n "$com2" ]; then
    rm -f "$work/devsim2.port" "$work/devsim2.log"
    local args2=(--state "$state2" --port 0 --port-file "$work/devsim2.port" --log "$work/devsim2.log"
                 --max-seconds "$seconds")
    [ -n "$script2" ] && args2+=(--script "$script2")
    "$TP_DEVSIM" "${args2[@]}" </dev/null >"$work/devsim2.out" 2>&1 &
    echo $! >"$work/devsim2.pid"
    for _ in $(seq 1 100); do [ -s "$work/devsim2.port" ] && break; sleep 0.05; done
    if [ ! -s "$work/devsim2.port" ]; then
      cat "$work/devsim2.out" >&2
      tp_cable_down "$work"
      echo "tp_cable_up: the second devsim did not start" >&2
      return 1
    fi
    echo "export TP_DEVSIM2_PORT='$(cat "$work/devsim2.port")'" >>"$work/env"
  fi
  # shellcheck disable=SC1091
  source "$work/env"
}

# The prefix, made again when it was made for another display kind or locale ($2).
tp_cable_prefix() {
  local work="$1" kind="$2"
  [ -f "$WINEPREFIX/system.reg" ] && [ "$(cat "$WINEPREFIX/.tp-world" 2>/dev/null)" = "$kind" ] && return 0
  rm -rf "$WINEPREFIX"
  echo "creating the Wine prefix $WINEPREFIX ($kind)" >&2
  timeout 300 "$WINE64" wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || true
  timeout 30 "$WINESERVER" -w || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "tp_cable_up: no Wine prefix (see $work/wineboot.log)" >&2; return 1; }
  case "$kind" in
    none*)
      timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        </dev/null >>"$work/wineboot.log" 2>&1 || true ;;
    desktop*)
      # Every program in a virtual desktop of its own size, with frames and captions.
      timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Lintest /f >/dev/null 2>&1 || true
      timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Lintest /d 1024x740 /f >/dev/null 2>&1 || true
      tp_wine_fonts ;;
    *) tp_wine_fonts ;;
  esac
  timeout 30 "$WINESERVER" -w || true
  echo "$kind" >"$WINEPREFIX/.tp-world"
}

tp_cable_server() {
  local work="$1"
  # shellcheck disable=SC1091
  source "$work/env" || return 1
  timeout 20 "$WINESERVER" -k >/dev/null 2>&1 || true
  timeout 20 "$WINESERVER" -w >/dev/null 2>&1 || true
  # The opens of the port happen in wineserver: it needs the preload library too. Its
  # output goes nowhere: a caller reading ours (ctest) would wait for it to end.
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 20 "$WINESERVER" -p60 \
    </dev/null >/dev/null 2>&1 || true
  # Start the prefix's background services now, detached from any program's output.
  # Without a display, wineboot would wait a minute for a desktop that never comes.
  local warm=(wineboot)
  [ "$TP_WORLD_DISPLAY" = none ] && warm=(cmd /c exit)
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout 120 "$WINE64" "${warm[@]}" \
    </dev/null >/dev/null 2>&1 || true
  return 0
}

tp_cable_run() {
  local work="$1"
  shift
  [ -f "$work/env" ] || { echo "tp_cable_run: nothing started in $work" >&2; return 1; }
  (
    # shellcheck disable=SC1091
    source "$work/env"
    export LD_PRELOAD="$NULLMODEM_PRELOAD"
    exec timeout --kill-after=5 "${TP_RUN_SECONDS:-290}" "$WINE64" "$@"
  )
}

tp_cable_down() {
  local work="$1" pid=""
  [ -d "$work" ] || return 0
  local pidfile
  for pidfile in "$work/devsim.pid" "$work/devsim2.pid"; do
    pid=""
    [ -f "$pidfile" ] && pid="$(cat "$pidfile")"
    if tp_pid_is "$pid" devsim; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 1 40); do tp_pid_is "$pid" devsim || break; sleep 0.05; done
      tp_pid_is "$pid" devsim && kill -KILL "$pid" 2>/dev/null
    fi
  done
  if [ -f "$work/env" ]; then
    (
      # shellcheck disable=SC1091
      source "$work/env"
      timeout 20 "$WINESERVER" -k >/dev/null 2>&1 || true
      [ -z "$TP_SERIAL_COM_HIGH" ] || rm -f "$WINEPREFIX/dosdevices/com$TP_SERIAL_COM_HIGH"
    ) || true
  fi
  pid=""
  [ -f "$work/xvfb.pid" ] && pid="$(cat "$work/xvfb.pid")"
  tp_pid_is "$pid" Xvfb && kill "$pid" 2>/dev/null
  rm -f "$work/devsim.pid" "$work/devsim.port" "$work/devsim2.pid" "$work/devsim2.port" "$work/xvfb.pid" "$work/env"
  "$TP_CABLE_SH" stop --dir "$work/cable" >/dev/null 2>&1 || true
  [ -d "$work/cable2" ] && { "$TP_CABLE_SH" stop --dir "$work/cable2" >/dev/null 2>&1 || true; }
  return 0
}
