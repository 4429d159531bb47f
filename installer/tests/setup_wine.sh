#!/usr/bin/env bash
# The x86_64 twin of the setup under Wine, in a fresh prefix of its own made with a
# Japanese locale: builds a lower version of the setup from a changed copy of the dist
# folder (Lintest.exe with file version 0.9.0.0, another simulator script, and a guide
# exactly where the real dist has none), runs the test program against both; the
# pictures of the setup's pages land in SHOT_DIR.
# Usage: setup_wine.sh WORK_DIR TEST_EXE SETUP DIST_DIR MAKENSIS BUILD_SETUP_CMAKE SHOT_DIR
set -u
work=$1 test_exe=$2 setup=$3 dist=$4 makensis=$5 build_setup=$6 shots=$7
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
guide='操作ガイド.pdf'

rm -rf "$work"
mkdir -p "$work/old-dist" "$shots"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=ja_JP.UTF-8
trap '"$WINESERVER" -k >/dev/null 2>&1' EXIT

old="$work/old-dist"
for f in Lintest.exe Telport3.dll Telport3ip.dll Telport3ip; do cp "$dist/$f" "$old/" || exit 1; done
printf '; script of the older version\r\n' >>"$old/Telport3ip"
[ -f "$dist/$guide" ] || printf '%%PDF-1.4\n%% guide of the older version\n' >"$old/$guide"
# File version 0.9.0.0 in the fixed version record: after its signature FEEF04BD and
# the structure version come the file version's high and low words.
perl -0777 -pi -e 's/\xBD\x04\xEF\xFE(.{4}).{8}/\xBD\x04\xEF\xFE${1}\x09\x00\x00\x00\x00\x00\x00\x00/s' "$old/Lintest.exe"
old_setup="$work/Lintest-0.9.0.0-setup-x64.exe"
cmake -DMAKENSIS="$makensis" -DARCH=win64 -DDIST_DIR="$old" -DOUT_FILE="$old_setup" -DVERSION=0.9.0.0 \
      -DWORK_DIR="$work/old-work" -P "$build_setup" >"$work/old-setup.log" 2>&1 \
  || { echo "FAIL: the lower version's setup could not be built"; cat "$work/old-setup.log"; exit 1; }

start=$(date +%s)
"$WINE64" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
# The fonts of the other Wine tests: the Japanese faces, and Marlett for the captions'
# buttons, so the pictures show the pages as Windows draws them.
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$0")/../../scripts/wine-env.sh"
tp_wine_fonts
echo "fresh prefix in $(( $(date +%s) - start )) s: $WINEPREFIX"

win() { printf 'Z:%s' "${1//\//\\}"; }
version=$(basename "$setup" | sed -n 's/^Lintest-\([0-9.]*\)-setup.*/\1/p')
rm -f "$shots"/setup-*.bmp "$shots"/setup-*.png
TP_SETUP=$(win "$setup") TP_OLD_SETUP=$(win "$old_setup") TP_DIST="$(win "$dist")\\" TP_OLD_DIST="$(win "$old")\\" \
  TP_VERSION=$version TP_SHOT_DIR="$(win "$shots")\\" "$WINE64" "$test_exe" </dev/null
status=$?
[ $status -eq 0 ] || { echo "FAIL: setup tests under Wine"; exit $status; }

# The pictures of the pages, from BMP to PNG.
for bmp in "$shots"/setup-*.bmp; do
  [ -f "$bmp" ] || continue
  if command -v convert >/dev/null; then
    convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp" && echo "saved ${bmp%.bmp}.png"
  fi
done
exit 0
