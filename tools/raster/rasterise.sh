#!/usr/bin/env bash
# Rasterises SVG art at every device variant the game draws:
#   rasterise.sh OUT_DIR FILE.svg...
# "<stem>~tablet.svg" or "<stem>~phone.svg" gives only that device's variants, named after <stem>.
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
  # Art whose natural size differs per device comes as "<stem>~tablet.svg" and "<stem>~phone.svg".
  devices="tablet phone"
  case "$stem" in
    *~tablet) devices=tablet; stem=${stem%~tablet} ;;
    *~phone) devices=phone; stem=${stem%~phone} ;;
  esac
  for device in $devices; do
    for scale in 1 2 3; do
      factor=$scale
      [ "$device" = phone ] && factor=$(awk -v s="$scale" 'BEGIN { printf "%.6f", s * 1.29375 }')
      pw=$(awk -v a="$w" -v f="$factor" 'BEGIN { v = int(a * f + 0.5); print (v < 1 ? 1 : v) }')
      ph=$(awk -v a="$h" -v f="$factor" 'BEGIN { v = int(a * f + 0.5); print (v < 1 ? 1 : v) }')
      rsvg-convert --width "$pw" --height "$ph" --format png --output "$out/$stem~${scale}x~$device.png" "$svg"
    done
  done
done
