#!/usr/bin/env bash
# Screenshots, under the build tree, of the real program on the test display: the
# plain main window, the second copy's message box over it, and a message box
# centred over its owner window. Fails when a window does not appear in time.
# Usage: screenshots.sh WINE_RUN BIN_DIR OUT_DIR
set -u
run=$1 bin=$2 out=$3
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
command -v import >/dev/null && command -v xwininfo >/dev/null || { echo "no ImageMagick/xwininfo: skipped"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*.png

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap cleanup EXIT

caption='トリカモ 接続テストツール'
# Counts the X windows named $1 that are larger than a pixel and not of size $2.
count_windows() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | grep -v ' 1x1+' | grep -cv " $2+" 
}
wait_for() { # NAME EXCLUDED_SIZE
  for _ in $(seq 1 150); do
    [ "$(count_windows "$1" "$2")" -gt 0 ] && return 0
    sleep 0.2
  done
  echo "FAIL: no window \"$1\" appeared"; return 1
}
shoot() { sleep 1; import -window root "$out/$1" && [ -s "$out/$1" ] && echo "saved $out/$1"; }

cd "$bin" || exit 1
"$run" "$bin/Lintest.exe" >/dev/null 2>&1 &
pids+=($!)
wait_for "$caption" none || exit 1
shoot main-window.png || exit 1

"$run" "$bin/Lintest.exe" >/dev/null 2>&1 &
pids+=($!)
wait_for "$caption" 479x471 || exit 1
shoot second-copy-message.png || exit 1
cleanup
pids=()

LINTEST_BOX_HOLD_MS=4000 "$run" "$bin/lintest_wine_tests.exe" \
  --gtest_filter=MessageBoxTest.ModeZeroCentresTheBoxOverItsOwner >/dev/null 2>&1 &
pids+=($!)
wait_for '見出し' none || exit 1
shoot centred-message-box.png || exit 1
wait "${pids[0]}" || { echo "FAIL: the centring test failed"; exit 1; }
pids=()
exit 0
