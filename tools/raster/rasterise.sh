#!/usr/bin/env bash
# Rasterises SVG art at every device variant the game draws:
#   rasterise.sh OUT_DIR FILE.svg...
# The SVG's width and height are its natural size in logical units. Pixel size = natural size x scale,
# x 1.29375 more on phones; each variant is written as OUT_DIR/<stem>~<scale>x~<device>.png.
set -euo pipefail
out=$1
shift
mkdir -p "$out"
for svg in "$@"; do
  stem=$(basename "$svg" .svg)
  # The first width/height attributes belong to the root element.
  root=$(tr '\n' ' ' <"$svg" | grep -o '<svg[^>]*>' | head -1)
  w=$(sed -n 's/.*[[:space:]]width="\([0-9.]*\)\(px\)\{0,1\}".*/\1/p' <<<"$root")
  h=$(sed -n 's/.*[[:space:]]height="\([0-9.]*\)\(px\)\{0,1\}".*/\1/p' <<<"$root")
  if [ -z "$w" ] || [ -z "$h" ]; then
    echo "rasterise: $svg has no numeric width and height on its root element" >&2
    exit 1
  fi
  for device in tablet phone; do
    for scale in 1 2 3; do
      factor=$scale
      [ "$device" = phone ] && factor=$(awk -v s="$scale" 'BEGIN { printf "%.6f", s * 1.29375 }')
      pw=$(awk -v a="$w" -v f="$factor" 'BEGIN { v = int(a * f + 0.5); print (v < 1 ? 1 : v) }')
      ph=$(awk -v a="$h" -v f="$factor" 'BEGIN { v = int(a * f + 0.5); print (v < 1 ? 1 : v) }')
      rsvg-convert --width "$pw" --height "$ph" --format png --output "$out/$stem~${scale}x~$device.png" "$svg"
    done
  done
done
