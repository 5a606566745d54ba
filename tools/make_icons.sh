#!/usr/bin/env bash
# Renders the launcher icon (assets/icons/drift-missions.svg) at the sizes icon themes look
# for, into assets/icons/hicolor/SIZExSIZE/apps/. Run after editing the SVG; the PNGs are
# committed so a build needs no SVG renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256 512; do
  dir=assets/icons/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" assets/icons/drift-missions.svg -o "$dir/drift-missions.png"
done
