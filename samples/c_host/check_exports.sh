#!/usr/bin/env bash
# Checks that a DLL exports exactly the named symbols (any architecture).
# Usage: check_exports.sh OBJDUMP DLL NAME...
set -u
export LC_ALL=C # objdump translates its headings (the Wine tests run in a Japanese locale)
objdump=$1 dll=$2
shift 2
dump=$("$objdump" -p "$dll") || { echo "FAIL: objdump could not read $dll"; exit 1; }
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF;next} t{t=0}' <<<"$dump" | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exports" != "$expected" ]; then
  echo "FAIL: exports of $dll differ (- expected, + found):"
  diff <(echo "$expected") <(echo "$exports") | sed 's/^/  /'
  exit 1
fi
echo "ok: $(basename "$dll") exports $(echo $exports)"
