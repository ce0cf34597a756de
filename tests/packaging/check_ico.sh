#!/usr/bin/env bash
# The Windows icon (packaging/icons/tva.ico, made by tools/render_icons.sh)
# holds the six PNGs of the hicolor theme, pixel for pixel: run the tool
# again after changing the pictures.
set -euo pipefail
icons=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

sizes=$(identify -format '%wx%h\n' "$icons/tva.ico" | tr '\n' ' ')
[ "$sizes" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || { echo "tva.ico holds: $sizes"; exit 1; }
convert "$icons/tva.ico" "$scratch/image.png"
i=0
for size in 16 32 48 64 128 256; do
  differing=$(compare -metric AE "$scratch/image-$i.png" "$icons/hicolor/${size}x$size/apps/fr.marelune.tva.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || { echo "the ${size}px picture differs from the PNG in $differing pixels"; exit 1; }
  i=$((i + 1))
done
echo "tva.ico: the six PNGs, pixel for pixel"
