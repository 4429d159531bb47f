#!/usr/bin/env bash
# Pictures of the detail dialog "詳細設定" for the operation guide: every page, the
# longest hint, the messages of its checks, the question, the completion and a
# refused write; and the version dialog "バージョン情報". The dialogs' Wine tests take them (LINTEST_SHOT_DIR) inside a Wine
# virtual desktop, so the frames and captions are drawn; here they become PNG files.
# Usage: detail_screenshots.sh WINE_RUN BIN_DIR OUT_DIR
set -u
run=$1 bin=$2 out=$3
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
command -v convert >/dev/null || { echo "no ImageMagick: skipped"; exit 77; }
mkdir -p "$out"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT

cd "$bin" || exit 1
LINTEST_SHOT_DIR="Z:$shots" "$run" explorer /desktop=lintest-detail,1024x768 "$bin/lintest_wine_tests.exe" \
  --gtest_filter='SetIPPBXTest.*:VersionInfoTest.LabelsMemoryTimerHelpAndClose' >"$shots/log.txt" 2>&1
status=$?
n=0
for bmp in "$shots"/*.bmp; do
  [ -e "$bmp" ] || continue
  name=$(basename "$bmp" .bmp)
  convert "$bmp" "$out/$name.png" && n=$((n + 1))
done
echo "saved $n pictures in $out"
[ "$n" -ge 15 ] || { echo "FAIL: too few pictures"; cat "$shots/log.txt"; exit 1; }
exit $status
