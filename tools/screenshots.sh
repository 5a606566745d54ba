#!/usr/bin/env bash
# Retakes the README's pictures from the game as it is: the menu's with a prepared store and
# a script of presses, the gameplay ones with the autopilot or a script, all off-screen at
# 1280x720 through Mesa's software renderer. Usage: tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
game="$(pwd)/${1:-build}/drift-missions"
out="$(pwd)/docs/screenshots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A store of 450 coins (and, for the level panel, mode 1 open to level 3).
store() {
  local dir="$work/$1"
  mkdir -p "$dir"
  "$game" --headless --seconds 0.1 --data-dir "$dir" >/dev/null 2>&1 || true
  sqlite3 "$dir/progress.db" "INSERT OR REPLACE INTO settings VALUES ('TotalCoins', 450);
    INSERT OR REPLACE INTO settings VALUES ('UnlockMode1', 3);"
  echo "$dir"
}

# shot NAME AT [SCRIPT LINES...]: a picture of the boot-to-menu run at AT seconds.
shot() {
  local name=$1 at=$2
  shift 2
  local script="$work/$name.txt"
  printf '%s\n' "$@" >"$script"
  "$game" --headless --data-dir "$(store "$name")" --script "$script" \
    --screenshot "$out/$name.png" --at "$at" >/dev/null
  echo "screenshots: $name.png"
}

shot menu-splash 2
shot menu-main 7.5
shot menu-garage-owned 7.5 "6 click PlayBtn"
shot menu-garage-unowned 8 "6 click PlayBtn" "6.8 click NextTruckSkin"
shot menu-purchase 8.5 "6 click PlayBtn" "6.8 click NextTruckSkin" "7.6 click BuyThisCar"
shot menu-lowcoins 8 "6 click FreeCoinsBtn"
shot menu-modes 8 "6 click PlayBtn" "6.8 click BackToTruckSelection"
shot menu-levels 9.5 "6 click PlayBtn" "6.8 click BackToTruckSelection" "7.6 click SelectMode0" "8.4 click ModesNextBtn"

# The gameplay scene: the autopilot's drive, and a pause by the Escape key.
auto() {
  "$game" --headless --autopilot --seed 3 --data-dir "$(store "$1")" --scene Gameplay \
    --screenshot "$out/$1.png" --at "$2" >/dev/null
  echo "screenshots: $1.png"
}
auto gameplay-free-roam 6
# The autopilot's first missions on seed 3: the first countdown, a fire course, its completion,
# a power zone's briefing, the power course and a sphere course.
auto gameplay-zone-panel 126
auto gameplay-fire 72
auto gameplay-complete 85
auto gameplay-power 144
auto gameplay-sphere 196
auto gameplay-countdown 66
shot gameplay-pause 16 "6 click PlayBtn" "6.8 click SelectCar" "15 key Escape"

# The gameplay scene driven by a script: full throttle, then a handbrake slide to the right
# until the multiplier shows.
scripted() {
  local name=$1 at=$2
  shift 2
  local script="$work/$name.txt"
  printf '%s\n' "$@" >"$script"
  "$game" --headless --seed 3 --data-dir "$(store "$name")" --scene Gameplay --script "$script" \
    --screenshot "$out/$name.png" --at "$at" >/dev/null
  echo "screenshots: $name.png"
}
scripted gameplay-drift 3.2 "0 hold W" "2.6 handbrake on" "2.6 drive 1 0.6"

# The controls screen: throttle on I, and Up just bound to steer left (a conflict on both rows).
shot options-controls 9.8 "6 click OptionsBtn" "6.8 click OptionsControls" "7.6 click Bind_throttle_Key" \
  "8 key I" "8.6 click Bind_steer_left_Key" "9 key Up"

# Light and effects at the medium quality: the demo scene by script (a handbrake slide; a
# slight right into the red wall) and the autopilot's first completion.
demo() {
  local name=$1 at=$2
  shift 2
  local script="$work/$name.txt"
  printf '%s\n' "$@" >"$script"
  "$game" --headless --quality medium --scene demo --script "$script" \
    --screenshot "$out/$name.png" --at "$at" >/dev/null
  echo "screenshots: $name.png"
}
demo fx-drift-smoke-marks 4.2 "0 drive 1 0" "3.2 drive 0.5 1" "3.2 handbrake on"
demo fx-wall-hit 6.9 "0 drive 1 0" "3.4 drive 1 0.07"
"$game" --headless --autopilot --seed 3 --quality medium --data-dir "$(store fx-level-complete)" --scene Gameplay \
  --screenshot "$out/fx-level-complete.png" --at 84 >/dev/null
echo "screenshots: fx-level-complete.png"

# Every vehicle side by side, drawn by the game.
"$game" --headless --scene garage-sheet --screenshot "$out/garage-sheet.png" >/dev/null
echo "screenshots: garage-sheet.png"
