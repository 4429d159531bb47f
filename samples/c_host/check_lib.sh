#!/usr/bin/env bash
# Links link_probe.c against Telport3.lib with a link.exe-style linker (lld-link),
# for the Microsoft ABI, once with dllimport declarations and once with plain ones,
# and checks that the program imports the plain export names from Telport3.dll.
# Usage: check_lib.sh CLANG LLD_LINK TARGET PROBE.c Telport3.lib OBJDUMP WORKDIR
set -u
export LC_ALL=C # objdump translates its headings (the Wine tests run in a Japanese locale)
clang=$1 lld=$2 target=$3 probe=$4 lib=$5 objdump=$6 work=$7
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
fail=0
for variant in plain dllimport; do
  defs=""
  [ $variant = dllimport ] && defs=-DTP_PROBE_DLLIMPORT
  obj="$work/probe-$variant.obj" exe="$work/probe-$variant.exe"
  rm -f "$obj" "$exe"
  if ! "$clang" --target="$target" $defs -c "$probe" -o "$obj" \
     || ! "$lld" /nologo /entry:probe_entry /subsystem:console /nodefaultlib /out:"$exe" "$obj" "$lib"; then
    echo "FAIL: $variant declarations do not link against $(basename "$lib")"; fail=1; continue
  fi
  bash "$here/check_imports.sh" "$objdump" "$exe" CloseCommLineEx GetTelport3Version OpenCommLineEx || fail=1
done
exit $fail
