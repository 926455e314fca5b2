#!/usr/bin/env bash
# Renders a full-screen background for every aspect class a device can have, as JPEG:
#   backgrounds.sh OUT_DIR FILE.svg
# The SVG is authored wide; each class takes the centred crop of its screen shape. Pixel size =
# logical screen size x scale, x 1.29375 more on phones (the natural-size rule), written as
# OUT_DIR/<stem>~<aspect>~<scale>x~<device>.jpg.
set -euo pipefail
out=$1
svg=$2
stem=$(basename "$svg" .svg)
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# device aspect logical-width logical-height
while read -r device aspect w h; do
  for scale in 1 2 3; do
    factor=$scale
    [ "$device" = phone ] && factor=$(awk -v s="$scale" 'BEGIN { printf "%.6f", s * 1.29375 }')
    pw=$(awk -v a="$w" -v f="$factor" 'BEGIN { print int(a * f + 0.5) }')
    ph=$(awk -v a="$h" -v f="$factor" 'BEGIN { print int(a * f + 0.5) }')
    rsvg-convert --height "$ph" --format png --output "$tmp/full.png" "$svg"
    convert "$tmp/full.png" -gravity center -crop "${pw}x${ph}+0+0" +repage -quality 88 \
      "$out/$stem~$aspect~${scale}x~$device.jpg"
  done
done <<'LIST'
tablet ar43 1024 768
tablet ar32 1152 768
tablet ar169 1366 768
phone ar169 569 320
phone ar1859 658 320
phone ar1959 693 320
LIST
