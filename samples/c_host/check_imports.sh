#!/usr/bin/env bash
# Checks that a host linked against the import library imports the named functions
# from Telport3.dll by their plain (undecorated) names, as the DLL exports them.
# Usage: check_imports.sh OBJDUMP PROGRAM NAME...
set -u
export LC_ALL=C # objdump translates its headings (the Wine tests run in a Japanese locale)
objdump=$1 program=$2
shift 2
dump=$("$objdump" -p "$program") || { echo "FAIL: objdump could not read $program"; exit 1; }
# The import entries listed under "DLL Name: Telport3.dll".
imports=$(awk '/DLL Name:/{t = ($3 == "Telport3.dll"); next} /^[ \t]*$/{t = 0} t && NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' <<<"$dump" | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$imports" != "$expected" ]; then
  echo "FAIL: $program imports from Telport3.dll:"; echo "$imports" | sed 's/^/  /'
  echo "expected:"; echo "$expected" | sed 's/^/  /'
  exit 1
fi
echo "ok: $(basename "$program") imports $(echo $imports) from Telport3.dll"
