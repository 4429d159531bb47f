#!/usr/bin/env bash
# Compares the Pascal unit (samples/delphi/Telport3.pas) and the C# class
# (samples/csharp/Telport3.cs) with the C header, for 4- and 8-byte pointers:
# every constant of interface/telport3_types.h, and every record's size and field
# offsets and sizes.
#
#  - The C side is what the mingw compilers make of the header, read from their
#    assembly output (nothing runs): i686 for 4-byte, x86_64 for 8-byte pointers.
#  - The Pascal and C# sides are compiled with Free Pascal (Delphi mode) and mcs into
#    small programs that run natively here (x86_64, 8-byte pointers): they measure
#    their records and report them; for 4-byte pointers they apply the platform's
#    alignment rule (each field aligned to its own size, the record to its largest
#    field), after checking that the same rule reproduces what they measured.
#  - The unit's Windows-only part (run-time binding, Shift-JIS conversion) is
#    compiled against a stand-in Windows unit that declares the few API functions it
#    uses with their real signatures. The calls themselves cannot run here.
#
# Usage: check_layouts.sh WORKDIR   (needs i686/x86_64-w64-mingw32-gcc, fpc, mcs, mono)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="${1:?usage: check_layouts.sh WORKDIR}"
mkdir -p "$work"
header="$root/interface/telport3_types.h"
fail=0
say_fail() { echo "FAIL: $*"; fail=1; }

# record:field:kind (kind: int, ptr, chars) in declaration order.
FIELDS="TNotifyData:Code:int TNotifyData:Length:int TNotifyData:Text:ptr
TKindRecord:Name:chars TKindRecord:Reserved:chars TKindRecord:TypeCode:int TKindRecord:HistoryCount:int
TKindRecord:DialFlags:int TKindRecord:USBFlag:int
THistoryRecord:Number:chars THistoryRecord:Year:chars THistoryRecord:Month:chars THistoryRecord:Day:chars
THistoryRecord:Zero1:chars THistoryRecord:Hour:chars THistoryRecord:Minute:chars THistoryRecord:Second:chars
THistoryRecord:Zero2:chars"
RECORDS="TNotifyData TKindRecord THistoryRecord"
# Every constant the header defines.
CONSTS=$(grep -oE '^#define (TP_|WM_|TELPORT3_VERSION)[A-Z0-9_]*' "$header" | awk '{print $2}' | grep -v '^TP_LAYOUT_CHECK$')
[ "$(wc -w <<<"$CONSTS")" -gt 80 ] || say_fail "found only $(wc -w <<<"$CONSTS") constants in the header"

# ---- C: the compilers' own numbers ---------------------------------------------------
{
  echo '#include "telport3_types.h"'
  echo '#define OUT(text, value) __asm__ volatile("\n@@ " text " %c0" : : "i"((long long)(value)))'
  echo 'void tp_probe(void) {'
  for c in $CONSTS; do echo "  OUT(\"const $c\", $c);"; done
  for r in $RECORDS; do echo "  OUT(\"size $r\", sizeof($r));"; done
  for f in $FIELDS; do
    IFS=: read -r rec fld _ <<<"$f"
    echo "  OUT(\"field $rec.$fld\", offsetof($rec, $fld));"
    echo "  OUT(\"fieldsize $rec.$fld\", sizeof((($rec *)0)->$fld));"
  done
  echo '}'
} >"$work/probe.c"
for arch in 4:i686-w64-mingw32-gcc 8:x86_64-w64-mingw32-gcc; do
  ptr=${arch%%:*} cc=${arch#*:}
  if ! "$cc" -S -O0 -I"$root/interface" -o "$work/probe$ptr.s" "$work/probe.c"; then
    say_fail "$cc could not compile the probe"; continue
  fi
  grep -oE '@@ .*' "$work/probe$ptr.s" | sed -E 's/^@@ //; s/\$//' |
    awk -v p="ptr$ptr" '$1 == "const" {print; next} {print p, $0}' >"$work/c$ptr.txt"
done
sort -u "$work/c4.txt" "$work/c8.txt" >"$work/c.txt"

# ---- Pascal --------------------------------------------------------------------------
{
  for c in $CONSTS; do echo "  C('$c', Int64(Ord($c)));"; done
} >"$work/consts.inc"
{
  for r in $RECORDS; do echo "  R('$r', SizeOf($r));"; done
  for f in $FIELDS; do
    IFS=: read -r rec fld kind <<<"$f"
    echo "  F('$rec', '$fld', '$kind', PtrUInt(@V$rec.$fld) - PtrUInt(@V$rec), SizeOf(V$rec.$fld));"
  done
} >"$work/fields.inc"
cp "$here/layout_check.pas" "$work/layout_check.pas"
if fpc -Mdelphi -O- -vew -Fi"$work" -Fu"$root/samples/delphi" -FU"$work" -FE"$work" \
      "$work/layout_check.pas" >"$work/fpc.log" 2>&1; then
  "$work/layout_check" | sort -u >"$work/pascal.txt" || say_fail "the Pascal check program failed"
  if ! diff -u "$work/c.txt" "$work/pascal.txt" >"$work/pascal.diff"; then
    say_fail "Pascal unit differs from the C header (- C, + Pascal):"; sed 's/^/  /' "$work/pascal.diff" | head -40
  else
    echo "ok: Pascal unit matches the C header ($(grep -c '^const' "$work/pascal.txt") constants, 3 records, 4- and 8-byte pointers)"
  fi
else
  say_fail "fpc could not compile the Pascal check program:"; sed 's/^/  /' "$work/fpc.log" | tail -20
fi
# The Windows-only part, against a stand-in Windows unit with the real signatures.
mkdir -p "$work/win"
if fpc -Mdelphi -dMSWINDOWS -vew -Fu"$here/stand-in" -FU"$work/win" -o"$work/win/unit_check" \
      "$root/samples/delphi/Telport3.pas" >"$work/fpc-win.log" 2>&1; then
  echo "ok: the Pascal unit's Windows part compiles"
else
  say_fail "the Pascal unit's Windows part does not compile:"; sed 's/^/  /' "$work/fpc-win.log" | tail -20
fi

# ---- C# ------------------------------------------------------------------------------
{
  echo 'static class Generated {'
  echo '  public static void Constants(System.Action<string, long> c) {'
  for c in $CONSTS; do echo "    c(\"$c\", (long)Kovato.Telport3.Native.$c);"; done
  echo '  }'
  echo '  public static readonly string[] Fields = {'
  for f in $FIELDS; do echo "    \"$f\","; done
  echo '  };'
  echo '}'
} >"$work/Generated.cs"
if mcs -nologo -warnaserror -out:"$work/LayoutCheck.exe" "$root/samples/csharp/Telport3.cs" \
      "$here/LayoutCheck.cs" "$work/Generated.cs" >"$work/mcs.log" 2>&1; then
  mono "$work/LayoutCheck.exe" | sort -u >"$work/csharp.txt" || say_fail "the C# check program failed"
  if ! diff -u "$work/c.txt" "$work/csharp.txt" >"$work/csharp.diff"; then
    say_fail "C# class differs from the C header (- C, + C#):"; sed 's/^/  /' "$work/csharp.diff" | head -40
  else
    echo "ok: C# class matches the C header ($(grep -c '^const' "$work/csharp.txt") constants, 3 records, 4- and 8-byte pointers)"
  fi
else
  say_fail "mcs could not compile the C# check program:"; sed 's/^/  /' "$work/mcs.log" | tail -20
fi

exit $fail
