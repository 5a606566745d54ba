#!/usr/bin/env bash
# The garage's fifteen vehicles as two builds of the game draw them, side by side: each
# vehicle reached the way a player reaches it (PLAY, then NEXT CAR as many times), caught
# off-screen at 1280x720 through Mesa's software renderer, cropped to the turntable and laid
# out in pairs (the first build left, the second right) with ImageMagick's montage.
# QUALITY=low|medium|high (default medium) is the level both are drawn at.
#   tools/garage_sheet.sh BEFORE_GAME AFTER_GAME [OUT]   (OUT: docs/garage-before-after.png)
#   e.g. tools/garage_sheet.sh "$(bench/build_baseline.sh main)" build/drift-missions
set -euo pipefail
before="$(realpath "${1:?usage: tools/garage_sheet.sh BEFORE_GAME AFTER_GAME [OUT]}")"
after="$(realpath "${2:?usage: tools/garage_sheet.sh BEFORE_GAME AFTER_GAME [OUT]}")"
cd "$(dirname "$0")/.."
out="${3:-docs/garage-before-after.png}"
command -v montage >/dev/null || { echo "garage_sheet: ImageMagick's montage is needed (apt-get install imagemagick)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot GAME TAG K: the garage showing vehicle K (K presses of NEXT CAR after PLAY), caught at
# the same moment for every K so the turntable shows each car from the same side.
shot() {
  local game=$1 tag=$2 k=$3 script="$work/$2-$3.txt" store="$work/store-$2-$3"
  mkdir -p "$store"
  echo "6 click PlayBtn" >"$script"
  for ((i = 0; i < k; i++)); do
    echo "$(awk "BEGIN { print 6.8 + 0.4 * $i }") click NextTruckSkin" >>"$script"
  done
  "$game" --headless --quality "${QUALITY:-medium}" --data-dir "$store" --script "$script" --screenshot "$work/$tag-$k.png" \
    --at 21.6 >/dev/null 2>&1
  # The turntable and the car on it, half size.
  convert "$work/$tag-$k.png" -crop 760x340+260+190 +repage -resize 50% "$work/$tag-$k-crop.png"
}

tiles=()
for k in $(seq 0 14); do
  shot "$before" before "$k" &
  shot "$after" after "$k" &
  wait
  tiles+=("$work/before-$k-crop.png" "$work/after-$k-crop.png")
done
mkdir -p "$(dirname "$out")"
montage "${tiles[@]}" -tile 6x5 -geometry +4+4 -background '#202024' \
  -font assets/fonts/DejaVuSans.ttf -title "The garage, today (left of each pair) and after (right)" -fill white -pointsize 20 \
  -define png:compression-level=9 "$out"
echo "garage_sheet: $out"
