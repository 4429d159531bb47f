#!/usr/bin/env bash
# scripts/run-with-simulator.sh's options, three ways: the ones its parser takes, the
# ones its --help lists, and the ones each integration guide's table lists (section
# 18). All must be the same set; prints what differs.
# Usage: check_runner_options.sh SOURCE_DIR
set -u
root=$1
script="$root/scripts/run-with-simulator.sh"
fail=0
sorted() { LC_ALL=C sort -u; }
# The parser: each case label that names an option, e.g. "    --com) ...", "-h|--help)".
parsed=$(sed -n '/^while \[ \$# -gt 0 \]; do/,/^done/p' "$script" |
  grep -oE '^ *(-[a-z]\|)?--[a-z0-9-]+\)' | grep -oE -- '--?[a-z0-9-]+' | sorted)
# --help: the lines of its option list that start with an option.
help=$(bash "$script" --help | sed -n '/^Options:/,/^$/p' | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' |
  grep -oE -- '--?[a-z0-9-]+' | sorted)
[ -n "$parsed" ] || { echo "FAIL: no options found in the parser of $script"; exit 1; }
compare() {
  local what=$1 list=$2
  if [ "$list" != "$parsed" ]; then
    echo "FAIL: $what differs from the options the script takes:"
    diff <(echo "$parsed") <(echo "$list") | sed -n 's/^</  not listed:/p; s/^>/  not an option:/p'
    fail=1
  fi
}
compare "--help" "$help"
for guide in docs/INTEGRATION.en.md docs/INTEGRATION.md; do
  # The option table's first column, in the testing section.
  table=$(sed -n '/^## 18\./,/^## 19\./p' "$root/$guide" | grep -E '^\| `-' |
    cut -d'|' -f2 | grep -oE -- '`--?[a-z0-9-]+' | tr -d '`' | sorted)
  compare "$guide's option table" "$table"
done
[ $fail -eq 0 ] && echo "ok: the script, its --help and both guides list the same options:" $parsed
exit $fail
