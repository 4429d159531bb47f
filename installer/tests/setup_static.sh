#!/usr/bin/env bash
# Static checks of the 32-bit setup program: an i386 GUI program with its version
# resource, carrying exactly the tool's files of the dist folder (byte for byte) plus
# the note on using the guide and the uninstaller; and the same script, fed a dist
# folder that also holds the console host, vendor-library stand-ins, a guide and
# the IP-line simulator in place of the library, packs the guide and none of the
# others, and says in its note that the IP-line library is the simulator.
# Usage: setup_static.sh OBJDUMP SETUP DIST_DIR VERSION [MAKENSIS BUILD_SETUP_CMAKE [SHIPS_REAL [SIMULATORS]]]
# DIST_DIR: the wizard's folder (dist/lintest/win32). SHIPS_REAL=1: the build made the
# real Telport3ip.dll; the simulator is in SIMULATORS (default DIST_DIR/simulators).
set -u
objdump=$1 setup=$2 dist=$3 version=$4 makensis=${5:-} build_setup=${6:-} ships_real=${7:-0}
simulators=${8:-$dist/simulators}
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }
sevenzip=$(command -v 7zz || command -v 7z) || { echo "FAIL: no 7zz/7z (Debian package 7zip)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tool_files=(Lintest.exe Telport3.dll Telport3ip.dll Telport3ip)
guide='操作ガイド.pdf'
note='操作ガイドの使用について.txt'
is_simulator() { LC_ALL=C grep -qaP 'S\x00I\x00M\x00U\x00L\x00A\x00T\x00O\x00R\x00' "$1"; }

# The files a setup made from DIR must carry, sorted.
expected_list() {
  local dir=$1 f
  { for f in "${tool_files[@]}"; do echo "$f"; done
    [ -f "$dir/$guide" ] && echo "$guide"
    echo "$note"; echo uninstall.exe; } | LC_ALL=C sort
}

# Checks the archive of SETUP against the tool's files in DIR. LABEL names the case.
check_contents() {
  local label=$1 exe=$2 dir=$3 out="$work/$1"
  local listed
  listed=$("$sevenzip" l -slt "$exe" | sed -n 's/^Path = //p' | tail -n +2 | grep -v '^\$PLUGINSDIR/' | LC_ALL=C sort)
  if [ "$listed" != "$(expected_list "$dir")" ]; then
    say_fail "$label: the setup carries other files than the tool's"
    diff <(expected_list "$dir") <(echo "$listed") | sed 's/^/  /'
  fi
  grep -qiE '^(ITUSB\.DLL|NDA_P1\.dll|telport-monitor\.exe)$' <<<"$listed" && say_fail "$label: carries a stand-in or the console host"

  mkdir -p "$out"
  "$sevenzip" x -y -o"$out" "$exe" >/dev/null || { say_fail "$label: 7z cannot unpack it"; return; }
  local f
  for f in "${tool_files[@]}" "$guide"; do
    [ -f "$dir/$f" ] || continue
    cmp -s "$dir/$f" "$out/$f" || say_fail "$label: $f differs from $dir/$f"
  done
  local text="$out/$note"
  [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || say_fail "$label: the note lacks its UTF-8 byte-order mark"
  [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(tr -cd '\r' <"$text" | wc -c)" ] || say_fail "$label: the note's lines do not end in CR LF"
  grep -q 'Adobe Reader' "$text" && grep -q 'バージョン 9 以降' "$text" || say_fail "$label: the note does not name the reader and its version"
  grep -q 'PDF ファイルを開くように設定されているプログラム' "$text" || say_fail "$label: the note does not name the PDF program the guide opens with when there is no reader"
  if is_simulator "$dir/Telport3ip.dll"; then
    grep -q '模擬ライブラリ（シミュレータ）' "$text" || say_fail "$label: the note does not say that Telport3ip.dll is the simulator"
  else
    grep -q 'シミュレータ' "$text" && say_fail "$label: the note calls the real library a simulator"
  fi
}

# The setup recognises the simulator by the mark in its version resource; a build
# of the simulator without it would be packed as if it were the real library.
simulator="$simulators/Telport3ip.dll"
if [ -f "$simulator" ] && ! is_simulator "$simulator"; then
  say_fail "simulators/Telport3ip.dll is the simulator but its version resource does not say SIMULATOR"
fi
if [ "$ships_real" = 1 ] && is_simulator "$dist/Telport3ip.dll"; then
  say_fail "the build made the real Telport3ip.dll but $dist holds the simulator in its place"
fi

# The shipped setup.
dump=$("$objdump" -p "$setup") || { echo "FAIL: objdump could not read $setup"; exit 1; }
grep -q 'file format pei-i386' <<<"$dump" || say_fail "the setup is not an i386 PE file"
grep -qP '^Subsystem\s+00000002\s+\(Windows GUI\)' <<<"$dump" || say_fail "the setup is not a GUI program"
# Windows XP (5.1) loads programs whose subsystem version is at most its own.
subsys=$(awk '/^MajorSubsystemVersion/{a=$2} /^MinorSubsystemVersion/{b=$2} END{print a*100+b}' <<<"$dump")
[ "$subsys" -le 501 ] || say_fail "subsystem version $subsys is newer than Windows XP's"
[ "$(basename "$setup")" = "Lintest-$version-setup.exe" ] || say_fail "setup name $(basename "$setup") does not carry version $version"

"$sevenzip" x -tPE -y -o"$work/pe" "$setup" '.rsrc/*/version.txt' >/dev/null 2>&1
verfile=$(find "$work/pe" -name version.txt | head -n 1)
if [ -z "$verfile" ]; then
  say_fail "the setup has no version resource"
else
  ver=$(iconv -f UTF-16LE -t UTF-8 "$verfile" | tr -d '\r')
  grep -q "^FILEVERSION *${version//./,}\$" <<<"$ver" || say_fail "file version is not $version"
  grep -q "^PRODUCTVERSION *${version//./,}\$" <<<"$ver" || say_fail "product version is not $version"
  grep -q "\"ProductVersion\", *\"$version\"" <<<"$ver" || say_fail "ProductVersion text is not $version"
  grep -q '"ProductName", *"トリカモ 接続テストツール"' <<<"$ver" || say_fail "product name is not the tool's"
  grep -q '"CompanyName", *"Kovato"' <<<"$ver" || say_fail "company name is not Kovato"
  grep -q 'BLOCK "0411' <<<"$ver" || say_fail "the version texts are not in a Japanese block"
  if is_simulator "$dist/Telport3ip.dll"; then
    grep -q '"Comments", *".*模擬ライブラリ（シミュレータ）' <<<"$ver" || say_fail "the version resource does not name the simulator"
  fi
fi
check_contents shipped "$setup" "$dist"

# The same script on a dist folder with more in it than the tool's files.
if [ -n "$makensis" ]; then
  mixed="$work/mixed-dist"
  mkdir -p "$mixed"
  for f in "${tool_files[@]}"; do cp "$dist/$f" "$mixed/"; done
  # A package made with the simulator in the library's place says so in its note.
  [ -f "$simulator" ] && cp "$simulator" "$simulators/Telport3ip" "$mixed/"
  printf '%%PDF-1.4\n%% a guide\n' >"$mixed/$guide"
  for f in ITUSB.DLL NDA_P1.dll telport-monitor.exe; do printf 'stand-in %s\n' "$f" >"$mixed/$f"; done
  if cmake -DMAKENSIS="$makensis" -DARCH=win32 -DDIST_DIR="$mixed" -DOUT_FILE="$work/mixed-setup.exe" \
        -DVERSION="$version" -DWORK_DIR="$work/mixed-work" -P "$build_setup" >"$work/mixed.log" 2>&1; then
    check_contents mixed "$work/mixed-setup.exe" "$mixed"
  else
    say_fail "the setup could not be built from a dist folder with stand-ins"; sed 's/^/  /' "$work/mixed.log"
  fi
fi

[ $fail -eq 0 ] && echo "setup static checks passed: $setup"
exit $fail
