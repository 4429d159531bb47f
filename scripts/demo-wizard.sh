#!/usr/bin/env bash
# The wizard end to end: the connection test tool Lintest.exe under Wine, in a virtual
# desktop, with the real Telport3.dll; the device on COM3 is the simulated "NTT ナンバー
# ディスプレイアダプタ30" (simulators/device_sim) at the far end of the virtual null-modem cable.
#
# With a display: the tool starts with that adapter on COM3 already chosen (stored
# settings); press "次へ(&N)" and answer "はい". A few seconds after the second page has
# opened the line, the adapter receives calls, and their numbers appear in the tool.
# Close the tool to end the demo.
#
# Headless (no DISPLAY, or TP_HEADLESS=1): the same road is driven through the tool's
# controls by its GUI test, and screenshots of each step are saved in
# build/demo-wizard/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
echo "demo: building"
cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target nullmodem_preload cablectl devsim >/dev/null
cmake --preset win64 >/dev/null
cmake --build build/win64 -j"$(nproc)" --target Lintest Telport3 telport3ip_sim lintest_gui_tests >/dev/null

work="$root/build/demo-wizard"
export NULLMODEM_BIN="$root/build/native/tools/bin"
export DEVSIM="$root/build/native/simulators/bin/devsim"
cable="$root/lintest/tests/wine/gui_cable.sh"
trap 'bash "$cable" stop "$work" >/dev/null 2>&1 || true' EXIT
bash "$cable" start "$work"
source "$work/env"

# gui_cable.sh started an Xvfb of its own when there was no display (or TP_HEADLESS).
headless=""
[ -s "$work/xvfb.pid" ] && headless=1

if [ -n "$headless" ]; then
  echo "demo: headless: the GUI test drives the wizard; screenshots go to $work/screenshots"
  rm -rf "$work/screenshots"
  LINTEST_SHOTS_DIR="$work/screenshots" bash "$cable" run "$work" build/win64/bin/lintest_gui_tests.exe \
    --gtest_filter=MainWindowTest.CallOnTheCableShowsTheNumberThenBackNextAndClose | tr -d '\r' | grep -E '^\[' || true
  ls "$work/screenshots"
  exit 0
fi

# A tool folder of its own, and the stored choice: the NTT adapter (type 2) on COM3.
tool="$work/tool"
mkdir -p "$tool"
cp build/win64/bin/Lintest.exe build/win64/bin/Telport3.dll build/win64/bin/Telport3ip.dll \
   build/win64/bin/Telport3ip "$tool/"
settings="$WINEPREFIX/drive_c/ProgramData/Kovato/Lintest"
mkdir -p "$settings"
printf '[COMMON]\r\nUseType=0\r\nAdapter=2\r\nPort=COM3\r\n[VERSION]\r\nDLL=33554441\r\nipDLL=16777472\r\n' \
  > "$settings/Lintest.ini"

devsim() { # one command to the simulator, its reply
  exec 3<>"/dev/tcp/127.0.0.1/$TP_DEVSIM_PORT"
  printf '%s\n' "$1" >&3
  local reply; IFS= read -r reply <&3 || true
  exec 3<&- 3>&-
  echo "$reply"
}

echo "demo: press 次へ(&N) in the tool and answer はい; calls follow once the line is open"
( cd "$tool" && LD_PRELOAD="$NULLMODEM_PRELOAD" /usr/lib/wine/wine64 Lintest.exe >/dev/null 2>&1 ) &
tool_pid=$!
calls=("09012345678" "0312345678" "P" "O" "C")
while kill -0 "$tool_pid" 2>/dev/null; do
  if [ "$(devsim lines | sed -n 's/.*open=\([01]\).*/\1/p')" = "1" ]; then
    echo "demo: the line is open; calls in 3 seconds"
    sleep 3
    for n in "${calls[@]}"; do
      kill -0 "$tool_pid" 2>/dev/null || break
      [ "$(devsim lines | sed -n 's/.*open=\([01]\).*/\1/p')" = "1" ] || break
      echo "demo: call from $n: $(devsim "record nd $n")"
      sleep 4
    done
    # Wait for the next opening ("戻る" and "次へ" again) or the end.
    while kill -0 "$tool_pid" 2>/dev/null && [ "$(devsim lines | sed -n 's/.*open=\([01]\).*/\1/p')" = "1" ]; do
      sleep 1
    done
  fi
  sleep 1
done
echo "demo: the tool has ended"
