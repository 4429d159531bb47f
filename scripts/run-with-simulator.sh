#!/usr/bin/env bash
# Runs any x86_64 Windows program under Wine against simulated devices, without
# rebuilding anything (only the cable's tools and the device simulator are built once,
# when missing).
#
#   scripts/run-with-simulator.sh [OPTIONS] PROGRAM [ARGS...]
#   scripts/run-with-simulator.sh [--work DIR] [--device 1|2] --send 'COMMAND'
#   scripts/run-with-simulator.sh [--work DIR] [--device 1|2] --line-error FLAGS
#   scripts/run-with-simulator.sh --ip-line [--script FILE] [--work DIR] PROGRAM [ARGS...]
#
# Serial lines: a virtual null-modem cable whose host end is COM<N> in a Wine prefix
# of its own, the device simulator (simulators/device_sim) on the far end, then
# PROGRAM. The program opens COM<N> with any serial type code; the simulator plays the
# device. With --second-com a second cable and simulator make a second port, for both
# lines of the library at once (line 0 and line 1, each opened for a window of its
# own). Line errors the simulators raise reach the program's Telport3.dll as on a real
# port: the program runs under dist/tools/win64/cable_launch.exe, which puts
# cable_errors.dll into it once it has loaded Telport3.dll (the program is not changed).
#
# Options:
#   --com N              the first cable's host end is COM<N> (default 3)
#   --second-com N       a second cable and device simulator, host end COM<N> (e.g. 4)
#   --calls FILE         the first simulator plays FILE (simulator commands, e.g.
#                        scripts/demo-calls.txt) once started
#   --second-calls FILE  the same for the second simulator
#   --work DIR           the work files (Wine prefix, cable, simulator logs) in DIR;
#                        default $TP_SIMULATOR_WORK, else
#                        ${XDG_RUNTIME_DIR:-/tmp}/telport-sim-$USER. Give the same
#                        --work to --send and --line-error.
#   --no-line-errors     run the program directly, without cable_launch.exe (line
#                        errors then arrive as events without flags: no WM_LINEERROR)
#   --device 1|2         which simulator --send and --line-error talk to (default 1;
#                        2 is the one of --second-com)
#   --send 'COMMAND'     from another terminal while a program runs: one command to a
#                        simulator, its reply printed: 'record nd 0312345678' (a call on
#                        an ND-family device), 'record nd P' (number withheld),
#                        'record alexon -' (ALEXON ring without number), 'rxtext' (what
#                        the program sent to the device). Commands:
#                        simulators/device_sim/README.md
#   --line-error FLAGS   from another terminal: a line error on that device's line,
#                        FLAGS 'frame', 'parity', 'overrun', 'rxover', 'break', 'txfull',
#                        'ioe', 'mode', 'pto', 'dns', comma-separated (the same as
#                        --send 'lineerror FLAGS'); the program's window gets
#                        WM_LINEERROR with the library's code and text
#   --ip-line            no cable: PROGRAM runs in a folder of its own with the IP-line
#                        library stand-in (dist/tools/win64/simulators/Telport3ip.dll)
#                        named Telport3.dll and its script beside it, which sends
#                        scripted WM_LINEERROR, WM_LINEINFO and calls
#   --script FILE        the stand-in's script for --ip-line (default
#                        samples/ip-line-script.txt)
#   -h, --help           this text
#
# The program must find Telport3.dll where it loads it from (normally beside it: copy
# dist/win64/Telport3.dll there). Only x86_64 programs run here (no 32-bit code runs
# on this machine). A display is used when DISPLAY is set (and TP_HEADLESS is not),
# else a hidden Xvfb one.
#
# The IP-line stand-in offers the seven exports GetTelport3Version, GetKinds2,
# OpenCommLine, OpenCommLineEx, CloseCommLine, TelportDial and GetHistory: a program
# that imports CloseCommLineEx, GetHistoryEx or TelportDialEx does not load with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tools="$root/dist/tools/win64"
work="${TP_SIMULATOR_WORK:-${XDG_RUNTIME_DIR:-/tmp}/telport-sim-${USER:-$(id -un)}}"
com=3 com2="" calls="" calls2="" mode=serial script="$root/samples/ip-line-script.txt"
device=1 command="" line_errors=1

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit "${1:-2}"; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }

while [ $# -gt 0 ]; do
  case "$1" in
    --com) com=$2; shift 2 ;;
    --second-com) com2=$2; shift 2 ;;
    --calls) calls=$(absolute "$2"); shift 2 ;;
    --second-calls) calls2=$(absolute "$2"); shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-line-errors) line_errors=0; shift ;;
    --device)
      case "$2" in 1|2) device=$2 ;; *) echo "run-with-simulator: --device takes 1 or 2" >&2; exit 2 ;; esac
      shift 2 ;;
    --send) command=$2; shift 2 ;;
    --line-error) command="lineerror $2"; shift 2 ;;
    --ip-line) mode=ip; shift ;;
    --script) script=$(absolute "$2"); shift 2 ;;
    -h|--help) usage 0 ;;
    --*) echo "run-with-simulator: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done

if [ -n "$command" ]; then
  portfile="$work/devsim.port"
  [ "$device" = 2 ] && portfile="$work/devsim2.port"
  [ -s "$portfile" ] || { echo "run-with-simulator: no simulator $device running in $work" >&2; exit 1; }
  exec 3<>"/dev/tcp/127.0.0.1/$(cat "$portfile")"
  printf '%s\n' "$command" >&3
  IFS= read -r -t 30 reply <&3 || reply="(no reply)"
  echo "$reply"
  exec 3>&-
  case "$reply" in OK*) exit 0 ;; *) exit 1 ;; esac
fi

[ $# -ge 1 ] || usage
program=$(absolute "$1")
shift
[ -f "$program" ] || { echo "run-with-simulator: no program $program" >&2; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

# shellcheck source=scripts/wine-cable.sh
source "$root/scripts/wine-cable.sh"

if [ "$mode" = ip ]; then
  stand_in="$tools/simulators/Telport3ip.dll"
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

# Serial lines: the cable world (scripts/wine-cable.sh), living as long as a working
# session may (six hours), the program in it without a shorter limit.
if [ ! -f "$(dirname "$program")/Telport3.dll" ]; then
  echo "run-with-simulator: note: no Telport3.dll beside the program (dist/win64/Telport3.dll is the one to copy)"
fi
launch=()
if [ "$line_errors" = 1 ]; then
  if [ -f "$tools/cable_launch.exe" ] && [ -f "$tools/cable_errors.dll" ]; then
    launch=("$tools/cable_launch.exe" "Z:$tools/cable_errors.dll")
  else
    echo "run-with-simulator: note: no $tools/cable_launch.exe (build the win64 tree): line errors will not reach the program"
  fi
fi
trap 'tp_cable_down "$work"' EXIT
world=(--com "$com" --seconds 21600)
[ -n "$calls" ] && world+=(--script "$calls")
[ -n "$com2" ] && world+=(--second-com "$com2")
[ -n "$calls2" ] && world+=(--second-script "$calls2")
tp_cable_up "$work" "${world[@]}"

me="bash scripts/run-with-simulator.sh"
[ "$work" = "$(cd "${TP_SIMULATOR_WORK:-${XDG_RUNTIME_DIR:-/tmp}/telport-sim-${USER:-$(id -un)}}" 2>/dev/null && pwd)" ] ||
  me="$me --work $work"
cat <<EOF
run-with-simulator: COM$com is the virtual cable to device 1 (simulator on 127.0.0.1:$TP_DEVSIM_PORT)
EOF
[ -n "$com2" ] && echo "run-with-simulator: COM$com2 is the second cable, to device 2 (simulator on 127.0.0.1:$TP_DEVSIM2_PORT)"
cat <<EOF
  make a device send a call (from another terminal):
    $me --send 'record nd 0312345678'      # ND family (types 1, 2, 4, 7)
    $me --send 'record nd P'               # number withheld
    $me --send 'record alexon 0312345678'  # ALEXON family; 'record 30 ...' by type code
    $me --device 2 --send 'record nd 0398765432'   # the second device (--second-com)
  a line error on a device's line (WM_LINEERROR in the program's window):
    $me --line-error frame                 # also parity, overrun, break, ... (--help)
  what the library sent to the device: --send rxtext     device logs: $work/devsim.log${com2:+, $work/devsim2.log}
EOF
cd "$(dirname "$program")"
set +e
TP_RUN_SECONDS=21600 tp_cable_run "$work" "${launch[@]}" "$program" "$@"
status=$?
set -e
exit $status
