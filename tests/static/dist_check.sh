#!/usr/bin/env bash
# Checks what a user copies: every shipped binary is stripped (no debug sections)
# and names its debug file through a debug link, and carries a version resource
# whose fixed file version is the project's version.
# Usage: dist_check.sh OBJDUMP VERSION BINARY...
set -u
objdump=$1 version=$2
shift 2
fail=0
for bin in "$@"; do
  name=$(basename "$bin")
  sections=$("$objdump" -h "$bin") || { echo "FAIL: $name: objdump failed"; fail=1; continue; }
  if grep -q ' \.debug_' <<<"$sections"; then echo "FAIL: $name carries debug sections"; fail=1; fi
  grep -q ' \.gnu_debuglink' <<<"$sections" || { echo "FAIL: $name has no debug link"; fail=1; }
  # VS_FIXEDFILEINFO: signature 0xFEEF04BD, struct version, then the file version
  # words (most significant first).
  found=$(python3 - "$bin" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(struct.pack('<I', 0xFEEF04BD))
if at < 0:
    print('none')
else:
    ms, ls = struct.unpack_from('<II', data, at + 8)
    print('%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
)
  if [ "$found" != "$version" ]; then echo "FAIL: $name file version $found, expected $version"; fail=1; fi
  [ $fail -eq 0 ] && echo "ok: $name stripped, debug link, version $found"
done
exit $fail
