#!/usr/bin/env bash
# Builds the game as it was at a commit, for the side-by-side benchmarks, and prints the
# binary's path. The commit is checked out in a worktree of its own (kept for the next run).
#
#   bench/build_baseline.sh COMMIT [FOLDER]
#
# FOLDER defaults to ../baselines/<short commit> beside this checkout. The speed work's
# starting point is 6e9d80a (the last main before per-hook lists):
#   bench/headless_run.sh "$(bench/build_baseline.sh 6e9d80a)" build/drift-missions 3600 5
set -euo pipefail
cd "$(dirname "$0")/.."
ref="${1:?usage: bench/build_baseline.sh COMMIT [FOLDER]}"
commit="$(git rev-parse --verify --quiet "$ref^{commit}")" || { echo "build_baseline: no commit $ref" >&2; exit 2; }
dir="${2:-../baselines/$(git rev-parse --short "$commit")}"
if [ ! -d "$dir" ]; then
  git worktree add --detach "$dir" "$commit" >&2
fi
[ "$(git -C "$dir" rev-parse HEAD)" = "$commit" ] || { echo "build_baseline: $dir holds another commit" >&2; exit 2; }
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDM_TESTS=OFF >&2
cmake --build "$dir/build" -j "$(nproc 2>/dev/null || echo 2)" --target drift-missions >&2
realpath "$dir/build/drift-missions"
