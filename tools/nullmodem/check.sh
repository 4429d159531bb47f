#!/usr/bin/env bash
# check.sh - proves the virtual null-modem cable and the device simulator
# under Wine: a Windows program (check/cable_check.cpp) drives COM3 while
# devsim plays the device on the other end, then the shell checks that a
# killed holder or a killed wineserver does not leave the port blocked and
# that stopping leaves nothing running.
#
# Prints "ok - ..." / "FAIL - ..." lines and ends with "N passed, N failed";
# exits 0 only if nothing failed.
#
# The world (prefix, cable, devsim, wineserver) is the one every serial test and
# demo starts (scripts/wine-cable.sh), without a display.
#
# Environment (all optional):
#   CABLE_CHECK_DIR   work directory (default /tmp/cable-check-<uid>); the
#                     Wine prefix in it is kept between runs
#   NULLMODEM_BIN     directory with libnullmodem_preload.so and cablectl
#   DEVSIM            devsim executable
#   CABLE_CHECK_EXE   cable_check.exe (x86_64 Windows)
# What is not given is built (cable_check.exe into the work directory).
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/wine-cable.sh
source "$here/../../scripts/wine-cable.sh"
work="${CABLE_CHECK_DIR:-/tmp/cable-check-$(id -u)}"
mkdir -p "$work/bin"
work="$(cd "$work" && pwd)"
export WINEPREFIX="$work/prefix"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
fail() { failed=$((failed + 1)); echo "FAIL - $1${2:+: $2}"; }
# expect NAME COMMAND...: passes if the command succeeds.
expect() { local name="$1"; shift; if "$@"; then ok "$name"; else fail "$name"; fi; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }
# alive PID: running and not a zombie (exited processes may linger as zombies here).
alive() { [ -n "$1" ] && [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat"; }
# Wine processes (their executable lies in /usr/lib/wine) of our private
# prefix, found by their WINEPREFIX; used to end what a killed wineserver
# leaves behind.  devsim and socat inherit WINEPREFIX too, hence the
# executable test.
prefix_pids() {
  local p exe
  for p in /proc/[0-9]*; do
    exe="$(readlink "$p/exe" 2>/dev/null)" || continue
    case "$exe" in /usr/lib/wine/*) ;; *) continue ;; esac
    { tr '\0' '\n' <"$p/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null && echo "${p#/proc/}"
  done
}

# ---- build what was not given ------------------------------------------------
build() {
  tp_cable_tools || return 1
  DEVSIM="$TP_DEVSIM"
  if [ -z "${CABLE_CHECK_EXE:-}" ]; then
    CABLE_CHECK_EXE="$work/bin/cable_check.exe"
    x86_64-w64-mingw32-g++ -std=c++17 -O2 -Wall -static -o "$CABLE_CHECK_EXE" "$here/check/cable_check.cpp" -lws2_32 || return 1
  fi
}
if build; then ok "build the preload library, cablectl, devsim and cable_check.exe"; else fail "build"; finish; fi

# ---- cleanup, also on failure ------------------------------------------------
devsim_pid=""
holder_pid=""
cleanup() {
  [ -n "$holder_pid" ] && kill -KILL "$holder_pid" 2>/dev/null
  tp_cable_down "$work"
  for p in $(prefix_pids); do [ "$p" != "$$" ] && kill -KILL "$p" 2>/dev/null; done
  [ -n "$devsim_pid" ] && kill -KILL "$devsim_pid" 2>/dev/null
  true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- prefix (kept between runs), cable, simulator, wineserver ---------------
if ! tp_cable_up "$work" --no-display --com 3 --seconds 900; then
  [ -f "$WINEPREFIX/system.reg" ] || fail "the Wine prefix exists"
  fail "cable.sh start, devsim starts"; finish
fi
expect "the Wine prefix exists" test -f "$WINEPREFIX/system.reg"
ok "cable.sh start: host $NULLMODEM_HOST_PTY as COM3, device $NULLMODEM_DEVICE_PTY"
expect "COM3 in the prefix points at the host pty" test "$(readlink "$WINEPREFIX/dosdevices/com3")" = "$NULLMODEM_HOST_PTY"
devsim_pid="$(cat "$work/devsim.pid")"
control_port="$TP_DEVSIM_PORT"
ok "devsim listens on 127.0.0.1:$control_port"

second="$(timeout 10 "$DEVSIM" --state "$NULLMODEM_STATE" --max-seconds 5 </dev/null 2>&1)"
rc=$?
if [ "$rc" -eq 1 ] && grep -q "in use" <<<"$second"; then ok "a second devsim on the same cable is refused"
else fail "a second devsim on the same cable is refused" "exit $rc: $second"; fi

# Wine's console turns "\n" into "\r\n"; the checks compare plain lines.
wine_run() { # seconds args...
  local secs="$1"; shift
  LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" timeout "$secs" "$WINE64" "$CABLE_CHECK_EXE" "$@" \
    </dev/null | tr -d '\r'
}

# ---- the Windows-side checks ---------------------------------------------------
wine_run 240 all "$control_port" COM3 | tee "$work/check.log"
summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$work/check.log" | tail -1)"
if [ -z "$summary" ]; then
  fail "cable_check.exe all ran to its end"
else
  passed=$((passed + ${summary%% passed*}))
  f="${summary#*passed, }"; failed=$((failed + ${f%% failed}))
fi

# ---- holders that die do not block the port ----------------------------------
# A Windows program holding COM3 and then killed: wineserver closes its handle.
LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" \
  "$WINE64" "$CABLE_CHECK_EXE" hold 40 COM3 </dev/null >"$work/hold.out" 2>&1 &
holder_pid=$!
for _ in $(seq 1 200); do grep -q HOLDING "$work/hold.out" && break; sleep 0.1; done
expect "a holder process opens COM3" grep -q HOLDING "$work/hold.out"
out="$(wine_run 60 tryopen COM3)"
expect "another process gets ACCESS_DENIED while the holder runs" test "$out" = "ACCESS_DENIED"
kill -KILL "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; holder_pid=""
out=""
for _ in $(seq 1 10); do out="$(wine_run 60 tryopen COM3)"; [ "$out" = "OPEN_OK" ] && break; sleep 0.5; done
expect "after the holder is killed COM3 opens again" test "$out" = "OPEN_OK"

# A wineserver killed while it holds the port: the state file still names it,
# but a dead owner holds nothing.
LD_PRELOAD="$NULLMODEM_PRELOAD" NULLMODEM_STATE="$NULLMODEM_STATE" \
  "$WINE64" "$CABLE_CHECK_EXE" hold 40 COM3 </dev/null >"$work/hold2.out" 2>&1 &
holder_pid=$!
for _ in $(seq 1 200); do grep -q HOLDING "$work/hold2.out" && break; sleep 0.1; done
owner="$("$NULLMODEM_CABLECTL" show "$NULLMODEM_STATE" | sed -n 's/^host .* owner=\([0-9]*\) .*/\1/p')"
if [ -n "$owner" ] && [ "$owner" -gt 0 ] && tr '\0' ' ' <"/proc/$owner/cmdline" 2>/dev/null | grep -q wineserver; then
  ok "the state file names wineserver ($owner) as the holder"
  kill -KILL "$owner"
  for _ in $(seq 1 50); do alive "$owner" || break; sleep 0.1; done
  kill -KILL "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; holder_pid=""
  for p in $(prefix_pids); do [ "$p" != "$$" ] && kill -KILL "$p" 2>/dev/null; done
  expect "cablectl shows the host end free after wineserver died" \
    bash -c '"$0" show "$1" | grep -q "^host .* open=0 "' "$NULLMODEM_CABLECTL" "$NULLMODEM_STATE"
  tp_cable_server "$work"
  out="$(wine_run 60 tryopen COM3)"
  expect "a new wineserver opens COM3" test "$out" = "OPEN_OK"
else
  fail "the state file names wineserver as the holder" "owner '$owner'"
  kill -KILL "$holder_pid" 2>/dev/null; holder_pid=""
fi

# ---- stopping leaves nothing behind -------------------------------------------
reply=""
if exec 3<>"/dev/tcp/127.0.0.1/$control_port"; then
  echo quit >&3
  read -r -t 5 reply <&3
  exec 3<&-
fi
expect "devsim answers quit" test "${reply%$'\r'}" = "OK bye"
for _ in $(seq 1 50); do alive "$devsim_pid" || break; sleep 0.1; done
if alive "$devsim_pid"; then fail "devsim exits after quit"; else ok "devsim exits after quit"; fi
wait "$devsim_pid" 2>/dev/null; devsim_pid=""

socat_pid="$(cat "$work/cable/socat.pid" 2>/dev/null)"
tp_cable_down "$work"
sleep 0.2
if [ -n "$socat_pid" ] && ! alive "$socat_pid"; then ok "cable.sh stop ends socat"; else fail "cable.sh stop ends socat" "pid '$socat_pid'"; fi
expect "cable.sh stop removes the COM3 link and the state file" \
  bash -c '[ ! -e "$0/dosdevices/com3" ] && [ ! -L "$0/dosdevices/com3" ] && [ ! -e "$1" ]' "$WINEPREFIX" "$NULLMODEM_STATE"

finish
