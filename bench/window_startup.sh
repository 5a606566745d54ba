#!/usr/bin/env bash
# Launch to the first frame shown, side by side: a baseline binary and this build start on
# the X display in $DISPLAY, interleaved, and the wall time from the start of the process to
# its first buffer swap is taken (bench/swap_count.c, preloaded). "boot" starts as a player
# does, on the splash; "menu" starts on the menu scene, whose models cannot wait.
#
#   DISPLAY=:22 bench/window_startup.sh BASELINE_BINARY [NEW_BINARY] [RUNS]
# QUALITY=medium starts both at that quality level (default: each build's own choice).
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:?usage: DISPLAY=:N bench/window_startup.sh BASELINE_BINARY [NEW_BINARY] [RUNS]}"
new="${2:-build/drift-missions}"
runs="${3:-7}"
: "${DISPLAY:?set DISPLAY to the X server to draw on}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/swap_count.so" bench/swap_count.c -ldl

# One start: seconds from exec to the first frame shown.
start() {
  local bin="$1" kind="$2"
  local args=(--seconds 1.5 --seed 7 --data-dir "$work/dir")
  [ "$kind" = menu ] && args+=(--scene Menu_scene)
  [ -n "${QUALITY:-}" ] && args+=(--quality "$QUALITY")
  rm -rf "$work/dir" "$work/first" "$work/config"
  local t0
  t0="$(date +%s.%N)"
  XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" SWAP_FIRST_FILE="$work/first" \
    LD_PRELOAD="$work/swap_count.so" "$bin" "${args[@]}" >/dev/null 2>&1 || true
  awk -v t0="$t0" '{ printf "%.3f\n", $1 - t0 }' "$work/first"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "launch to the first frame shown on $DISPLAY, $runs starts each (seconds)"
for kind in boot menu; do
  : >"$work/base.$kind"
  : >"$work/new.$kind"
  for ((i = 1; i <= runs; ++i)); do
    start "$base" "$kind" >>"$work/base.$kind"
    start "$new" "$kind" >>"$work/new.$kind"
  done
  b="$(median <"$work/base.$kind")"
  n="$(median <"$work/new.$kind")"
  awk -v k="$kind" -v b="$b" -v n="$n" 'BEGIN {
    printf "%s: median baseline %.3f s, new %.3f s (ratio %.2f)\n", k, b, n, (n > 0 ? b / n : 0)
  }'
done
