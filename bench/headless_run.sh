#!/usr/bin/env bash
# The whole headless game, side by side: the same seeded autopilot run on a baseline build
# and on this one, interleaved so both see the same load on a shared machine. Prints each
# run's wall and CPU seconds and peak memory, the medians, the speed-up of the medians, and
# whether both runs end in the same state (stored keys and log lines compared; a baseline
# built from another commit may differ for reasons of its own).
#
#   bench/headless_run.sh BASELINE_BINARY [NEW_BINARY] [SECONDS] [RUNS]
#
# NEW_BINARY defaults to build/drift-missions, SECONDS to 3600, RUNS to 5.
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:?usage: bench/headless_run.sh BASELINE_BINARY [NEW_BINARY] [SECONDS] [RUNS]}"
new="${2:-build/drift-missions}"
seconds="${3:-3600}"
runs="${4:-5}"
seed=7
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run: wall seconds, user+system seconds and peak kilobytes on one line.
play() {
  local bin="$1" name="$2"
  rm -rf "$work/$name.dir" "$work/$name.log"
  /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" \
    "$bin" --headless --autopilot --seconds "$seconds" --seed "$seed" \
    --data-dir "$work/$name.dir" --log "$work/$name.log" >/dev/null 2>&1
  "$bin" --prefs --data-dir "$work/$name.dir" >"$work/$name.prefs"
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/$name.time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/base.runs"
: >"$work/new.runs"
echo "headless autopilot, $seconds s simulated, seed $seed, $runs runs each (wall s, cpu s, peak kB)"
for ((i = 1; i <= runs; ++i)); do
  b="$(play "$base" base)"
  n="$(play "$new" new)"
  echo "$b" >>"$work/base.runs"
  echo "$n" >>"$work/new.runs"
  echo "run $i  baseline $b   new $n"
done
bw="$(cut -d' ' -f1 "$work/base.runs" | median)"
nw="$(cut -d' ' -f1 "$work/new.runs" | median)"
bm="$(cut -d' ' -f3 "$work/base.runs" | median)"
nm="$(cut -d' ' -f3 "$work/new.runs" | median)"
awk -v bw="$bw" -v nw="$nw" -v s="$seconds" -v bm="$bm" -v nm="$nm" 'BEGIN {
  printf "median wall: baseline %.2f s (%.0fx real time), new %.2f s (%.0fx real time)\n", bw, s / bw, nw, s / nw
  printf "speed-up: %.2fx   peak memory: baseline %d kB, new %d kB\n", bw / nw, bm, nm
}'
same=yes
cmp -s "$work/base.prefs" "$work/new.prefs" || { same=no; diff "$work/base.prefs" "$work/new.prefs" || true; }
cmp -s "$work/base.log" "$work/new.log" || { same=no; diff "$work/base.log" "$work/new.log" | head -20 || true; }
echo "same end state (stored keys and log): $same"

