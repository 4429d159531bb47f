#!/usr/bin/env bash
# Draws the tool's icon (a handset on a blue disc, 16/32/48 px) with ImageMagick.
# The result, lintest.ico, is committed; run this only to change it.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48; do
  convert -size 96x96 xc:none \
    -fill '#1f5fbf' -draw 'circle 48,48 48,4' \
    -fill white -draw 'roundrectangle 22,40 74,56 8,8' \
    -draw 'roundrectangle 18,30 36,62 6,6' -draw 'roundrectangle 60,30 78,62 6,6' \
    -fill '#ffd400' -draw 'circle 48,74 48,68' \
    -resize ${s}x${s} "$tmp/icon$s.png"
done
convert "$tmp/icon16.png" "$tmp/icon32.png" "$tmp/icon48.png" lintest.ico
