#!/usr/bin/env bash
# A side-by-side sheet of three city views, before and after: the same seeded autopilot
# drive of two builds, each picture taken at the same second headless (Mesa's software
# renderer, 1280x720, medium quality), set in two columns with ImageMagick.
#
#   tools/city_sheet.sh BASELINE_BINARY [NEW_BINARY] [OUT_PNG]
#
# e.g. tools/city_sheet.sh "$(bench/build_baseline.sh main)"; writes docs/city-before-after.png.
set -euo pipefail
cd "$(dirname "$0")/.."
base="$(realpath "${1:?usage: tools/city_sheet.sh BASELINE_BINARY [NEW_BINARY] [OUT_PNG]}")"
new="$(realpath "${2:-build/drift-missions}")"
out="${3:-docs/city-before-after.png}"
if ! command -v montage >/dev/null; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends imagemagick >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
views=(16 24 30)  # seconds into the drive: a bend by the towers, a junction, the fire zone's street
tiles=()
for at in "${views[@]}"; do
  for who in base new; do
    bin="$base"; [ "$who" = new ] && bin="$new"
    XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" "$bin" --headless --autopilot --seed 7 \
      --quality medium --data-dir "$work/data-$who-$at" --screenshot "$work/$who-$at.png" --at "$at" \
      --seconds "$((at + 1))" >/dev/null 2>&1
    label="today"; [ "$who" = new ] && label="after"
    tiles+=(-label "$label, $at s into the drive" "$work/$who-$at.png")
  done
done
montage -font assets/fonts/DejaVuSans.ttf -pointsize 16 "${tiles[@]}" -tile 2x3 -geometry 560x315+4+4 \
  -background '#202024' -fill white "$out"
echo "city_sheet: $out"
