#!/usr/bin/env bash
# Renders packaging/icons/tva.svg into the PNGs of the hicolor theme that the
# program embeds and installs. Run after changing the SVG; commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
svg=packaging/icons/tva.svg
for size in 16 32 48 64 128 256; do
  out=packaging/icons/hicolor/${size}x${size}/apps/fr.marelune.tva.png
  mkdir -p "$(dirname "$out")"
  if command -v rsvg-convert >/dev/null; then
    rsvg-convert --width "$size" --height "$size" --output "$out" "$svg"
  else
    convert -background none -density 384 "$svg" -resize "${size}x${size}" "$out"
  fi
  echo "$out"
done
