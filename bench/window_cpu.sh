#!/usr/bin/env bash
# CPU seconds per shown frame in a window, side by side: a baseline binary and this build
# play the same runs on the X display in $DISPLAY (an Xvfb for the software renderer),
# interleaved. "menu" sits on the splash and the menu; "garage" presses PLAY at its centre
# once the menu is up (a script's click, through the same hit test as the mouse) and sits in
# the garage; "gameplay" lets the autopilot play.
# Each run starts with no settings file, so both builds play at their default settings.
# Frames shown are counted by bench/swap_count.c, preloaded, so any build can be measured.
#
#   DISPLAY=:22 bench/window_cpu.sh BASELINE_BINARY [NEW_BINARY] [SECONDS] [RUNS]
#
# WINDOW=WxH plays in a window of that size (a small one lets a loaded machine reach the
# frame cap, where the cap's saving shows); KINDS="menu" measures the menu alone, KINDS="menu
# garage" both places a player sits without driving.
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
# The menu is up by 6.5 s (the splash and its entrance); PLAY opens the garage.
echo "6.5 click PlayBtn" >"$work/garage.script"

# One run: shown frames, CPU seconds (user + system), wall seconds.
play() {
  local bin="$1" kind="$2"
  local args=(--seconds "$seconds" --seed 7 --data-dir "$work/dir")
  [ "$kind" = gameplay ] && args+=(--autopilot)
  [ "$kind" = garage ] && args+=(--script "$work/garage.script")
  [ -n "${WINDOW:-}" ] && args+=(--window "$WINDOW")
  rm -rf "$work/dir" "$work/swaps" "$work/config"
  XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" SWAP_COUNT_FILE="$work/swaps" \
    LD_PRELOAD="$work/swap_count.so" \
    /usr/bin/time -f "%U %S %e" -o "$work/time" "$bin" "${args[@]}" >/dev/null 2>&1 || true
  local frames
  frames="$(cat "$work/swaps" 2>/dev/null || echo 0)"
  awk -v f="$frames" '{ print f, $1 + $2, $3 }' "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "window runs of $seconds s on $DISPLAY${WINDOW:+ at $WINDOW}, $runs each (frames shown, cpu s, wall s)"
for kind in ${KINDS:-menu gameplay}; do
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
    awk '{ if ($1 > 0) print $2 / $1 }' "$work/$who.$kind" | median >"$work/$who.$kind.per"
    awk '{ print $1 / $3 }' "$work/$who.$kind" | median >"$work/$who.$kind.fps"
    awk '{ print $2 / $3 }' "$work/$who.$kind" | median >"$work/$who.$kind.cores"
  done
  awk -v k="$kind" -v bp="$(cat "$work/base.$kind.per")" -v np="$(cat "$work/new.$kind.per")" \
    -v bf="$(cat "$work/base.$kind.fps")" -v nf="$(cat "$work/new.$kind.fps")" \
    -v bc="$(cat "$work/base.$kind.cores")" -v nc="$(cat "$work/new.$kind.cores")" 'BEGIN {
    printf "%s: cpu s per shown frame baseline %.4f, new %.4f (ratio %.2f); fps %.1f vs %.1f; cores %.2f vs %.2f\n",
      k, bp, np, (np > 0 ? bp / np : 0), bf, nf, bc, nc
  }'
done
