#!/usr/bin/env bash
# Renders the collectible cards as JPEG at every device variant:
#   cards.sh OUT_DIR FILE.svg...
# A card is authored at its tablet size (120 x 150); phones show it at 62 x 77. Pixel size = logical
# size x scale, x 1.29375 more on phones (the natural-size rule), written as
# OUT_DIR/<stem>~<scale>x~<device>.jpg.
set -euo pipefail
out=$1
shift
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for svg in "$@"; do
  stem=$(basename "$svg" .svg)
  while read -r device w h; do
    for scale in 1 2 3; do
      factor=$scale
      [ "$device" = phone ] && factor=$(awk -v s="$scale" 'BEGIN { printf "%.6f", s * 1.29375 }')
      pw=$(awk -v a="$w" -v f="$factor" 'BEGIN { print int(a * f + 0.5) }')
      ph=$(awk -v a="$h" -v f="$factor" 'BEGIN { print int(a * f + 0.5) }')
      rsvg-convert --width "$pw" --height "$ph" --format png --output "$tmp/card.png" "$svg"
      convert "$tmp/card.png" -background "#1B2A40" -flatten -quality 90 "$out/$stem~${scale}x~$device.jpg"
    done
  done <<'LIST'
tablet 120 150
phone 62 77
LIST
done
