#!/bin/bash
# The seeded headless autopilot run, native against the page's wasm under node, side by side
# (taking turns), as medians and a ratio; and whether both end in the same stored keys.
#   bench/web_headless.sh [SECONDS] [RUNS]      (default 3600 s, 5 runs)
# Needs build/drift-missions (make build) and build-web/site (make web); node on the host.
set -euo pipefail
seconds=${1:-3600} runs=${2:-5}
native=build/drift-missions site=build-web/site
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
args=(--headless --autopilot --seed 11 --seconds "$seconds")
for i in $(seq "$runs"); do
  rm -rf "$scratch/n" "$scratch/w" && mkdir -p "$scratch/n" "$scratch/w"
  a=$(date +%s.%N)
  "$native" "${args[@]}" --data-dir "$scratch/n" >/dev/null 2>&1
  b=$(date +%s.%N)
  node tests/web/headless.cjs "$site" "$scratch/w" -- "${args[@]}" --data-dir "$scratch/w" >/dev/null 2>&1
  c=$(date +%s.%N)
  echo "$a $b $c" >>"$scratch/times"
  cmp -s <("$native" --prefs --data-dir "$scratch/n") <("$native" --prefs --data-dir "$scratch/w") ||
    echo "run $i: the stored keys differ"
done
python3 - "$scratch/times" "$seconds" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1])]
n = statistics.median(b - a for a, b, c in rows)
w = statistics.median(c - b for a, b, c in rows)
print(f"{sys.argv[2]} s seeded autopilot, {len(rows)} runs: native median {n:.2f} s, "
      f"wasm under node median {w:.2f} s, ratio {w / n:.2f}x")
PY
