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

# The same six pictures as one Windows icon, which app/tva.rc puts into
# tva.exe for Explorer and the taskbar. Committed, so that building on
# Windows needs no ImageMagick; the 256 picture is stored PNG-compressed, as
# Windows expects for that size.
ico=packaging/icons/tva.ico
pngs=()
for size in 16 32 48 64 128 256; do pngs+=("packaging/icons/hicolor/${size}x${size}/apps/fr.marelune.tva.png"); done
convert "${pngs[@]}" "$ico"
echo "$ico"
