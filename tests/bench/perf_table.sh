#!/usr/bin/env bash
# The one performance table: runs the benchmarks of a built win64 tree, one after the
# other, each through tests/bench/run_bench.sh (its own cable world), keeps their
# output in BUILD_DIR/perf-table/, and prints one markdown table, per line family
# beside its floor, then the host-wide figures. The shipped sizes come from the
# i686 build's dist/win32/ and dist/lintest/win32/ when it was built. About 6-8 minutes.
#
#   tests/bench/perf_table.sh [--build BUILD_DIR] [--quick] [--table-only]
#     --quick       small counts, to try the script (figures not for the record)
#     --table-only  no runs: the table from the outputs kept by the last run
#
# Not part of the test command: the figures are printed, never checked.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/win64"
quick="" table_only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    --table-only) table_only=1; shift ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
build="$(cd "$build" && pwd)" || exit 1
out="$build/perf-table"
mkdir -p "$out"

if [ -n "$quick" ]; then
  runs=(serial "5 3" usb "5" history "2 reads" usb_history "2" lines "6 4" first_paint "2")
else
  runs=(serial "20 10" usb "20" history "5 reads" usb_history "10" lines "60 20" first_paint "10")
fi

if [ -z "$table_only" ]; then
  for ((i = 0; i < ${#runs[@]}; i += 2)); do
    name="${runs[i]}"
    # shellcheck disable=SC2086
    { echo "\$ tests/bench/run_bench.sh $name ${runs[i+1]}"; echo "# $(date -u '+%F %T UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)";
      bash "$here/run_bench.sh" --build "$build" "$name" ${runs[i+1]}; } >"$out/$name.txt" 2>&1
    echo "ran $name ($(date -u +%T))" >&2
  done
fi

# --- reading the outputs ----------------------------------------------------------
# fig FILE LABEL FIELD: a figure of the line that starts with LABEL; FIELD is median,
# p5, p95, min, max or n.
fig() {
  awk -v label="$2" -v field="$3" '
    index($0, label) == 1 {
      rest = substr($0, length(label) + 1)
      n = split(rest, w, /[ \t]+/)
      for (i = 1; i <= n; i++) {
        if (field == "n" && w[i] ~ /^n=/) { sub(/^n=/, "", w[i]); print w[i]; exit }
        if (w[i] == field) { print w[i + 1]; exit }
      }
    }' "$out/$1.txt"
}
# line FILE LABEL: the rest of the line that starts with LABEL, trimmed.
line() {
  awk -v label="$2" 'index($0, label) == 1 { s = substr($0, length(label) + 1); sub(/^ +/, "", s); print s; exit }' "$out/$1.txt"
}
ms() { [ -n "$1" ] && printf '%.1f ms' "$1" || printf 'n/a'; }
ms2() { [ -n "$1" ] && [ -n "$2" ] && printf '%.1f / %.1f ms' "$1" "$2" || printf 'n/a'; }
minus() { [ -n "$1" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'; }
div() { [ -n "$1" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
cpu() { # "12.0 ms CPU in 60012 ms (0.020 %)" -> "12 ms in 60.0 s (0.020 %)"
  [ -n "$1" ] && awk '{ printf "%s ms in %.1f s %s %s", $1, $5 / 1000, $7, $8 }' <<<"$1" || printf 'n/a'
}
mark() { # VALUE LIMIT -> "met" / "not met"
  [ -n "$1" ] && awk -v v="$1" -v l="$2" 'BEGIN { print (v < l) ? "met" : "not met" }' || printf 'n/a'
}

families=("ND 2" "NDA 3" "FSK 5" "ALEXON 15" "INS 17" "Aterm 30" "MN128 50")
nd_idle="$(line lines "idle ND + USB: ND receive thread")"
nd_calls="$(line lines "one call a second, ND + USB: ND receive thread")"

echo "| Line (type) | Record on the wire (computed) | Designed pause | Last byte → \`WM_CALLERNUMBER\`, median / p95 | Overhead above the pause, median / p95 (target < 5 ms) | Open, median | Close, median / max (target) | Stored calls: per record (floor) | Idle CPU of the receive thread | Receive thread at one call a second |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for f in "${families[@]}"; do
  fam="${f% *}" type="${f#* }"
  p="$fam type $type: "
  wire="$(line serial "${p}record")"
  wire_txt="$(awk '{ for (i = 1; i <= NF; i++) if ($i == "ms" && $(i+1) == "on") { printf "%s B, %s at %s baud: %s ms", $1, $3, $(i-3), $(i-1) } }' <<<"$wire")"
  lat_m="$(fig serial "${p}last byte -> WM_CALLERNUMBER" median)"
  lat_p="$(fig serial "${p}last byte -> WM_CALLERNUMBER" p95)"
  over_m="$(minus "$lat_m" 100)" over_p="$(minus "$lat_p" 100)"
  open_m="$(fig serial "${p}OpenCommLineEx" median)"
  close_m="$(fig serial "${p}CloseCommLineEx, idle line" median)"
  close_x="$(fig serial "${p}CloseCommLineEx, idle line" max)"
  target="< 50 ms"; [ "$fam" = MN128 ] && target="< 50 ms; designed: 100 ms after ATZ"
  hist="—" idle="as ND (one receive loop for every serial family)" calls="$idle"
  if [ "$fam" = ND ]; then
    h="$(fig history "GetHistoryEx, ND type 2, 30 of 30 stored calls" median)"
    # 5-byte query and 31-byte reply, 10 bits a byte at 9600 baud, and the 100 ms pause.
    [ -n "$h" ] && hist="$(div "$h" 30) ms (floor: 100 ms pause here, where the pty carries the bytes at once; 137.5 ms on a real line: 37.5 ms wire for 5 B query + 31 B reply at 9600 baud, computed)"
    short="$(line history "GetHistoryEx, ND type 2, reads that came back short" | cut -d: -f1)"
    [ -n "$short" ] && hist="$hist; $short read(s) came back short (a reply later than the reader's 200 ms wait)"
    idle="$(cpu "$nd_idle")" calls="$(cpu "$nd_calls")"
  fi
  if [ "$fam" = NDA ]; then
    h="$(awk 'index($0, "GetHistoryEx, NDA type 3, ") == 1 { print $5; exit }' "$out/history.txt")"
    m="$(fig history "GetHistoryEx, NDA type 3, $h stored calls" median)"
    hist="n/a"
    [ -n "$m" ] && hist="whole read of $h calls: $(ms "$m") (line closed, vendor library's simulator with its own 100 ms, line opened again; no wire)"
  fi
  echo "| $fam ($type) | ${wire_txt:-n/a} | 100 ms | $(ms2 "$lat_m" "$lat_p") | $(ms2 "$over_m" "$over_p") ($(mark "$over_m" 5)) | $(ms "$open_m") | $(ms2 "$close_m" "$close_x") ($target: $(mark "$close_m" 50)) | $hist | $idle | $calls |"
done

usb_lat_m="$(fig usb "USB type 32: new block -> WM_CALLERNUMBER" median)"
usb_lat_p="$(fig usb "USB type 32: new block -> WM_CALLERNUMBER" p95)"
usb_over_m="$(fig usb "USB type 32: poll seen -> WM_CALLERNUMBER" median)"
usb_over_p="$(fig usb "USB type 32: poll seen -> WM_CALLERNUMBER" p95)"
usb_open="$(fig usb "USB type 32: OpenCommLineEx" median)"
usb_close_m="$(fig usb "USB type 32: CloseCommLineEx, idle line" median)"
usb_close_x="$(fig usb "USB type 32: CloseCommLineEx, idle line" max)"
usb_hist="$(fig usb_history "GetHistoryEx, USB type 32, 50 stored calls" median)"
echo "| USB (32) | — (driver call) | poll every 1000 ms: 0-1000 ms | $(ms2 "$usb_lat_m" "$usb_lat_p") | $(ms2 "$usb_over_m" "$usb_over_p") from the poll that found the call ($(mark "$usb_over_m" 5)) | $(ms "$usb_open") | $(ms2 "$usb_close_m" "$usb_close_x") (< 1.1 s: $(mark "$usb_close_x" 1100)) | ${usb_hist:+$(awk -v a="$usb_hist" 'BEGIN { printf "%.3f ms", a / 50 }') (driver simulator; no wire)} | $(cpu "$(line lines "idle ND + USB: USB receive thread")") | $(cpu "$(line lines "one call a second, ND + USB: USB receive thread")") |"

it_lat_m="$(fig usb "ITMUX type 36: call event -> WM_CALLERNUMBER" median)"
it_lat_p="$(fig usb "ITMUX type 36: call event -> WM_CALLERNUMBER" p95)"
it_open="$(fig usb "ITMUX type 36: OpenCommLineEx" median)"
it_close_m="$(fig usb "ITMUX type 36: CloseCommLineEx, idle line" median)"
it_close_x="$(fig usb "ITMUX type 36: CloseCommLineEx, idle line" max)"
it_hist="$(fig usb_history "GetHistoryEx, ITMUX type 36, 50 stored calls" median)"
echo "| ITMUX (36) | — (driver event) | none: the event wakes the thread | $(ms2 "$it_lat_m" "$it_lat_p") | $(ms2 "$it_lat_m" "$it_lat_p") ($(mark "$it_lat_m" 5)) | $(ms "$it_open") | $(ms2 "$it_close_m" "$it_close_x") (< 250 ms: $(mark "$it_close_x" 250)) | ${it_hist:+$(awk -v a="$it_hist" 'BEGIN { printf "%.3f ms", a / 50 }') (driver simulator; no wire)} | $(cpu "$(line lines "idle ND + ITMUX: ITMUX receive thread")") | $(cpu "$(line lines "one call a second, ND + ITMUX: ITMUX receive thread")") |"

ws0="$(line lines "host before loading Telport3.dll" | awk '{ print $3 }')"
ws2="$(line lines "host with two lines open (ND + USB)" | awk '{ print $3 }')"
proc_idle="$(line lines "idle ND + USB: whole host process")"
wine_idle="$(line lines "idle ND + USB: other threads (Wine's)" | awk '{ print $1 " ms" }')"
base_idle="$(line lines "no line open: whole host process")"
nd_alone="$(line lines "ND line alone, idle: whole host process")"
echo "| Host with two lines open (ND + USB) | working set before \`Telport3.dll\` is loaded: ${ws0:-n/a} MB | | working set ${ws2:-n/a} MB | $(awk -v a="$ws2" -v b="$ws0" 'BEGIN { if (a != "" && b != "") printf "+%.1f MB", a - b; else printf "n/a" }') | | | | whole host process: $(cpu "$proc_idle"), of it ${wine_idle:-n/a} in a thread of Wine's own; ND line alone: $(cpu "$nd_alone"); no line open: $(cpu "$base_idle") | |"

e_m="$(fig first_paint "empty Win32 program: start -> window painted" median)"
l_m="$(fig first_paint "Lintest.exe: start -> first page painted" median)"
l_p="$(fig first_paint "Lintest.exe: start -> first page painted" p95)"
ratio="$(line first_paint "Lintest.exe / empty program, medians")"
echo "| \`Lintest.exe\` start → first page painted | empty Win32 program started the same way: $(ms "$e_m") | | $(ms2 "$l_m" "$l_p") | ${ratio:-n/a} × the floor (target ≤ 2: $([ -n "$ratio" ] && awk -v r="$ratio" 'BEGIN { print (r <= 2) ? "met" : "not met" }' || echo n/a)) | | | | | |"

dist="$root/dist/win32"
if [ -f "$dist/Telport3.dll" ]; then
  sizes=""
  for f in "$dist/Telport3.dll" "$root/dist/lintest/win32/Lintest.exe"; do
    [ -f "$f" ] && sizes="$sizes\`$(basename "$f")\` $(stat -c %s "$f" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') B, "
  done
  echo "| Shipped sizes (i686, \`dist/win32/\`, \`dist/lintest/win32/\`) | | | ${sizes%, } | | | | | | |"
else
  echo "| Shipped sizes | | | no dist/win32 (build the win32 preset) | | | | | | |"
fi
