#!/usr/bin/env bash
# Runs any x86_64 Windows program under Wine against a simulated device, without
# rebuilding anything (only the test tools are built once, when missing).
#
#   scripts/run-with-simulator.sh [--com N] [--calls FILE] PROGRAM [ARGS...]
#       Serial line: a virtual null-modem cable whose host end is COM<N> (default 3)
#       in a Wine prefix of its own, the device simulator (simulators/device_sim) on the far
#       end, then PROGRAM. The program opens COM<N> with any serial type code; the
#       simulator plays the device. --calls plays a simulator script (for example
#       scripts/demo-calls.txt) once the program has opened the port.
#
#   scripts/run-with-simulator.sh --send 'COMMAND'
#       From another terminal while the above runs: one command to the simulator,
#       e.g. 'record nd 0312345678' (a call on an ND-family device), 'record nd P'
#       (number withheld), 'record alexon -' (ALEXON ring without number), 'rxtext'
#       (what the program sent to the device). Commands: simulators/device_sim/README.md.
#
#   scripts/run-with-simulator.sh --ip-line [--script FILE] PROGRAM [ARGS...]
#       Error path: Wine reports no serial error flags on the virtual cable, so the
#       library never sends WM_LINEERROR there. The IP-line library stand-in
#       (Telport3ip.dll) speaks the same messages from a script: this mode copies
#       PROGRAM into a folder of its own with the stand-in named Telport3.dll and its
#       script beside it (default samples/ip-line-script.txt: a line error, line
#       information, then calls), and runs it. No cable is needed.
#
# The program must find Telport3.dll where it loads it from (normally beside it: copy
# dist/win64/Telport3.dll there). Only x86_64 programs run here (no 32-bit code runs
# on this machine). A display is used when DISPLAY is set, else a hidden Xvfb one.
# Work files (prefix, device log) stay in build/simulator/ (or $TP_SIMULATOR_WORK).
# The cable's tools and the simulator are built once (scripts/wine-cable.sh).
#
# The IP-line stand-in offers the seven exports GetTelport3Version, GetKinds2,
# OpenCommLine, OpenCommLineEx, CloseCommLine, TelportDial and GetHistory: a program
# that needs CloseCommLineEx, GetHistoryEx or TelportDialEx does not load with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${TP_SIMULATOR_WORK:-$root/build/simulator}"
com=3 calls="" mode=serial script="$root/samples/ip-line-script.txt"

usage() { sed -n '2,34p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

while [ $# -gt 0 ]; do
  case "$1" in
    --com) com=$2; shift 2 ;;
    --calls) calls=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --ip-line) mode=ip; shift ;;
    --script) script=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --send)
      [ -s "$work/devsim.port" ] || { echo "run-with-simulator: no simulator running" >&2; exit 1; }
      exec 3<>"/dev/tcp/127.0.0.1/$(cat "$work/devsim.port")"
      printf '%s\n' "$2" >&3
      IFS= read -r -t 30 reply <&3 || reply="(no reply)"
      echo "$reply"
      exec 3>&-
      exit 0 ;;
    -h|--help) usage ;;
    --*) echo "run-with-simulator: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
[ -f "$program" ] || { echo "run-with-simulator: no program $program" >&2; exit 1; }
mkdir -p "$work"

# shellcheck source=scripts/wine-cable.sh
source "$root/scripts/wine-cable.sh"

if [ "$mode" = ip ]; then
  stand_in="$root/dist/win64/simulators/Telport3ip.dll"
  [ -f "$stand_in" ] || { echo "run-with-simulator: build the win64 tree first (no $stand_in)" >&2; exit 1; }
  run="$work/ip-line"
  rm -rf "$run" && mkdir -p "$run"
  cp "$program" "$run/"
  # The program's other DLLs come along; the stand-in takes Telport3.dll's place.
  find "$(dirname "$program")" -maxdepth 1 -iname '*.dll' ! -iname 'telport3.dll' ! -iname 'telport3ip.dll' \
    -exec cp {} "$run/" \;
  cp "$stand_in" "$run/Telport3.dll"
  iconv -f UTF-8 -t CP932 "$script" >"$run/Telport3ip" # the stand-in reads Shift-JIS
  trap tp_wine_down EXIT
  tp_wine_prefix "$work"
  tp_wine_server ""
  echo "run-with-simulator: $(basename "$program") with the IP-line stand-in as Telport3.dll"
  echo "  script: $script (copied to $run/Telport3ip; edit it there between runs)"
  cd "$run"
  "$WINE64" "$run/$(basename "$program")" "$@"
  exit $?
fi

# Serial line: the cable world (scripts/wine-cable.sh), living as long as a working
# session may (six hours), the program in it without a shorter limit.
if [ ! -f "$(dirname "$program")/Telport3.dll" ]; then
  echo "run-with-simulator: note: no Telport3.dll beside the program (dist/win64/Telport3.dll is the one to copy)"
fi
trap 'tp_cable_down "$work"' EXIT
world=(--com "$com" --seconds 21600)
[ -n "$calls" ] && world+=(--script "$calls")
tp_cable_up "$work" "${world[@]}"

cat <<EOF
run-with-simulator: COM$com is the virtual cable; the device simulator listens on 127.0.0.1:$TP_DEVSIM_PORT
  make the device send a call (from another terminal):
    bash scripts/run-with-simulator.sh --send 'record nd 0312345678'      # ND family (types 1, 2, 4, 7)
    bash scripts/run-with-simulator.sh --send 'record nd P'               # number withheld
    bash scripts/run-with-simulator.sh --send 'record alexon 0312345678'  # ALEXON family; 'record 30 ...' by type code
  what the library sent to the device: --send rxtext     device log: $work/devsim.log
  line errors: Wine reports no serial error flags on the cable; use --ip-line for scripted
  WM_LINEERROR / WM_LINEINFO.
EOF
cd "$(dirname "$program")"
set +e
TP_RUN_SECONDS=21600 tp_cable_run "$work" "$program" "$@"
status=$?
set -e
exit $status
