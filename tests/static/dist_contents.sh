#!/usr/bin/env bash
# Checks that a dist folder holds exactly the given files: each one present, nothing
# else beside them (no folder, no leftover of an older layout). Prints the missing
# and the unexpected by name.
# Usage: dist_contents.sh DIR NAME...
set -u
dir=$1
shift
[ -d "$dir" ] || { echo "FAIL: no folder $dir"; exit 1; }
fail=0
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
found=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort)
while IFS= read -r name; do
  [ -n "$name" ] || continue
  echo "FAIL: $dir holds $name, which is not one of the files a host ships"
  fail=1
done < <(LC_ALL=C comm -13 <(echo "$expected") <(echo "$found"))
while IFS= read -r name; do
  [ -n "$name" ] || continue
  echo "FAIL: $dir lacks $name"
  fail=1
done < <(LC_ALL=C comm -23 <(echo "$expected") <(echo "$found"))
for name in "$@"; do
  [ -e "$dir/$name" ] && [ ! -s "$dir/$name" ] && { echo "FAIL: $dir/$name is empty"; fail=1; }
done
[ $fail -eq 0 ] && echo "ok: $dir holds exactly: $*"
exit $fail
