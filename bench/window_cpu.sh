#!/usr/bin/env bash
# What a window costs where a player sits, side by side: a baseline binary and this build play
# the same runs on the X display in $DISPLAY (an Xvfb for the software renderer), interleaved,
# and each kind is measured over its steady part only (from its mark, once the scene is up, to
# the end). The kinds, each reached the way a player reaches it (a script's clicks go through
# the same hit test as the mouse):
#   menu       sits on the menu after the splash
#   garage     presses PLAY and sits in the garage
#   gameplay   presses PLAY, drives the car off in free roam and weaves, throttle held
#   paused     drives off the same way, stops and presses Escape: the pause panel
#   idle       free roam with no input and the car parked
#   autopilot  the autopilot plays (its car is not the player's, so the calm rate holds it)
# For each: frames shown a second, CPU ms per shown frame and cores (CPU seconds per second).
# Each run starts with no settings file, so both builds play at their default settings.
# Frames shown and CPU time are counted by bench/swap_count.c, preloaded, so any build can be
# measured.
#
#   DISPLAY=:22 bench/window_cpu.sh BASELINE_BINARY [NEW_BINARY] [SECONDS] [RUNS]
#
# WINDOW=WxH plays in a window of that size; QUALITY=medium at that quality level (default:
# each build's own choice, low on a software renderer); KINDS="menu paused" measures those
# alone (default: all six).
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:?usage: DISPLAY=:N bench/window_cpu.sh BASELINE_BINARY [NEW_BINARY] [SECONDS] [RUNS]}"
new="${2:-build/drift-missions}"
seconds="${3:-30}"
runs="${4:-3}"
: "${DISPLAY:?set DISPLAY to the X server to draw on}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/swap_count.so" bench/swap_count.c -ldl
# The menu is up by 6.5 s (the splash and its entrance); PLAY opens the garage, SELECT drives
# the chosen car in free roam, up by about 12 s.
into_free_roam=$'6.5 click PlayBtn\n8 click SelectCar'
echo "6.5 click PlayBtn" >"$work/garage.script"
{
  echo "$into_free_roam"
  echo "13 drive 1 0.35"
  for ((t = 18; t < seconds + 5; t += 5)); do
    echo "$t drive 1 $([ $(((t / 5) % 2)) = 0 ] && echo 0.35 || echo -0.35)"
  done
} >"$work/gameplay.script"
printf '%s\n13 drive 1 0.3\n15 drive 0 0\n15 handbrake on\n17.5 key Escape\n' "$into_free_roam" >"$work/paused.script"
echo "$into_free_roam" >"$work/idle.script"

# Where each kind's steady part starts, in seconds after the first frame shown.
mark_at() {
  case "$1" in
    menu) echo 8 ;; garage) echo 9.5 ;; gameplay) echo 15 ;; paused) echo 19 ;; idle) echo 16 ;;
    autopilot) echo 12 ;;
  esac
}

# One run: frames shown, CPU seconds and wall seconds of the steady part.
play() {
  local bin="$1" kind="$2"
  local args=(--seconds "$seconds" --seed 7 --data-dir "$work/dir")
  case "$kind" in
    autopilot) args+=(--autopilot) ;;
    menu) ;;
    *) args+=(--script "$work/$kind.script") ;;
  esac
  [ -n "${WINDOW:-}" ] && args+=(--window "$WINDOW")
  [ -n "${QUALITY:-}" ] && args+=(--quality "$QUALITY")
  rm -rf "$work/dir" "$work/swaps" "$work/mark" "$work/config"
  XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" SWAP_COUNT_FILE="$work/swaps" \
    SWAP_MARK_FILE="$work/mark" SWAP_MARK_AT="$(mark_at "$kind")" LD_PRELOAD="$work/swap_count.so" \
    "$bin" "${args[@]}" >/dev/null 2>&1 || true
  if [ -s "$work/swaps" ] && [ -s "$work/mark" ]; then
    paste -d' ' "$work/mark" "$work/swaps" | awk '{ printf "%d %.3f %.3f\n", $4 - $1, $5 - $2, $6 - $3 }'
  else
    echo "0 0 1"
  fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "window runs of $seconds s on $DISPLAY${WINDOW:+ at $WINDOW}${QUALITY:+, quality $QUALITY}, $runs each, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(steady part: frames shown, cpu s, wall s)"
for kind in ${KINDS:-menu garage gameplay paused idle autopilot}; do
  : >"$work/base.$kind"
  : >"$work/new.$kind"
  for ((i = 1; i <= runs; ++i)); do
    b="$(play "$base" "$kind")"
    n="$(play "$new" "$kind")"
    echo "$b" >>"$work/base.$kind"
    echo "$n" >>"$work/new.$kind"
    echo "$kind run $i  baseline $b   new $n"
  done
  for who in base new; do
    awk '{ if ($1 > 0) print 1000 * $2 / $1 }' "$work/$who.$kind" | median >"$work/$who.$kind.per"
    awk '{ print $1 / $3 }' "$work/$who.$kind" | median >"$work/$who.$kind.fps"
    awk '{ print $2 / $3 }' "$work/$who.$kind" | median >"$work/$who.$kind.cores"
  done
  awk -v k="$kind" -v bp="$(cat "$work/base.$kind.per")" -v np="$(cat "$work/new.$kind.per")" \
    -v bf="$(cat "$work/base.$kind.fps")" -v nf="$(cat "$work/new.$kind.fps")" \
    -v bc="$(cat "$work/base.$kind.cores")" -v nc="$(cat "$work/new.$kind.cores")" 'BEGIN {
    printf "%-9s fps %5.1f vs %5.1f   cpu ms per shown frame %6.1f vs %6.1f   cores %.2f vs %.2f (baseline vs new)\n",
      k, bf, nf, bp, np, bc, nc
  }'
done
