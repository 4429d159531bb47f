#!/usr/bin/env bash
# The window host sample with both lines, run the way a host developer runs a program:
# scripts/run-with-simulator.sh with a second cable, line 0 on COM3 and line 1 on COM4,
# each line opened for a window of its own. Through the script's own commands, a call
# on each device reaches its line's window and not the other; a line error raised on
# a device (--line-error) reaches its line's window as WM_LINEERROR with the library's
# code and text; closing the windows ends the program and closes both ports.
# Usage: check_two_lines.sh WORK WINDOW_HOST_EXE WINDOW_LOG_EXE
set -u
work=$1 host=$2 reader=$3
root="$(cd "$(dirname "$0")/../.." && pwd)"
run=(bash "$root/scripts/run-with-simulator.sh" --work "$work")
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }
line0="Telport3 window host" line1="Telport3 window host, line 1"

# shellcheck source=scripts/wine-cable.sh
source "$root/scripts/wine-cable.sh"
reader() { TP_RUN_SECONDS=60 tp_cable_run "$work" "$reader" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

mkdir -p "$work"
out="$work/run.out"
"${run[@]}" --second-com 4 "$host" /port 3 /port2 4 >"$out" 2>&1 &
runner=$!
finish() {
  if kill -0 "$runner" 2>/dev/null; then
    reader close "$line1" >/dev/null 2>&1
    reader close "$line0" >/dev/null 2>&1
    for _ in $(seq 1 100); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$runner" 2>/dev/null && kill "$runner"
  fi
  wait "$runner" 2>/dev/null
}
trap finish EXIT

# Both simulators up, both ports opened by the program, the cable's errors in it.
for _ in $(seq 1 1500); do
  grep -q 'cable_launch: line errors o' "$out" && break # on, or off: the module did not load
  grep -q 'line errors will not reach' "$out" && break  # no launcher in dist/tools/win64
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.2
done
grep -q 'cable_launch: line errors on' "$out" || { cat "$out"; echo "FAIL: the program did not get the cable's line errors"; exit 1; }
"${run[@]}" --send 'waitopen 30000' || say_fail "device 1: COM3 was not opened"
"${run[@]}" --device 2 --send 'waitopen 30000' || say_fail "device 2: COM4 was not opened"
reader wait "$line0" "OpenCommLineEx(0, COM3, type 2) = 0: open" 30000 || say_fail "line 0 did not open on COM3"
reader wait "$line1" "OpenCommLineEx(1, COM4, type 2) = 0: open" 30000 || say_fail "line 1 did not open on COM4"

# A call on each device, each in its own line's window only.
"${run[@]}" --send 'record nd 0312345678' >/dev/null || say_fail "device 1 did not send its call"
"${run[@]}" --device 2 --send 'record nd 0398765432' >/dev/null || say_fail "device 2 did not send its call"
reader wait "$line0" "call: 0312345678" 15000 || say_fail "line 0's window did not show device 1's call"
reader wait "$line1" "call: 0398765432" 15000 || say_fail "line 1's window did not show device 2's call"
reader lacks "$line0" "0398765432" >/dev/null || say_fail "device 2's call reached line 0's window"
reader lacks "$line1" "0312345678" >/dev/null || say_fail "device 1's call reached line 1's window"

# Line errors on command: a framing error on device 2's line, a parity error on
# device 1's, each in its own line's window with the library's code and text.
"${run[@]}" --device 2 --line-error frame >/dev/null || say_fail "device 2 did not raise the framing error"
reader wait "$line1" "line error 2: フレームエラーが発生しました。" 15000 ||
  say_fail "line 1's window did not show the framing error"
"${run[@]}" --line-error parity >/dev/null || say_fail "device 1 did not raise the parity error"
reader wait "$line0" "line error 3: パリティエラーが発生しました。" 15000 ||
  say_fail "line 0's window did not show the parity error"
reader lacks "$line0" "line error 2:" >/dev/null || say_fail "device 2's framing error reached line 0's window"
reader lacks "$line1" "line error 3:" >/dev/null || say_fail "device 1's parity error reached line 1's window"
# The line goes on after its error.
"${run[@]}" --device 2 --send 'record nd P' >/dev/null || say_fail "device 2 did not send its second call"
reader wait "$line1" "call, number withheld: P" 15000 || say_fail "line 1 took no call after its line error"

# Closing both windows closes both lines and ends the program (and the script).
reader close "$line1" || say_fail "no window for line 1 to close"
"${run[@]}" --device 2 --send 'waitclosed 15000' >/dev/null || say_fail "closing line 1's window left COM4 open"
reader close "$line0" || say_fail "no window for line 0 to close"
for _ in $(seq 1 150); do kill -0 "$runner" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$runner" 2>/dev/null; then
  say_fail "the program did not end when its windows were closed"
else
  wait "$runner" || say_fail "the program ended with status $?"
fi
sed 's/^/  | /' "$out"
[ $fail -eq 0 ] && echo "ok: two lines, each call and line error in its own line's window"
exit $fail
