#!/usr/bin/env bash
# The handling bench with its step-cost column measured against a baseline commit: builds
# this tree's handling bench and cost probe, the baseline's game in a worktree of its own
# (bench/build_baseline.sh) and the same probe against it, then prints the table.
#
#   bench/handling.sh [BASELINE_COMMIT [BUILD_DIR]] [-- handling options]
#
# BASELINE_COMMIT defaults to main, BUILD_DIR to build; e.g. bench/handling.sh main build -- --jobs=4
set -euo pipefail
cd "$(dirname "$0")/.."
base="main"
build="build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then base="$1"; shift; fi
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$1"; shift; fi
[ "${1:-}" = "--" ] && shift
jobs="${JOBS:-6}"

cmake --build "$build" -j "$jobs" --target handling handling_cost_bench >&2
commit="$(git rev-parse --verify --quiet "$base^{commit}")" || { echo "handling.sh: no commit $base" >&2; exit 2; }
dir="../baselines/handling-$(git rev-parse --short "$commit")"
bench/build_baseline.sh "$commit" "$dir" >/dev/null
# The probe reads only what every tree has; it is built in the baseline's own build folder.
cp bench/handling_rig.h bench/handling_rig.cpp bench/handling_cost_bench.cpp "$dir/bench/"
cmake -S "$dir" -B "$dir/build" >/dev/null
cmake --build "$dir/build" -j "$jobs" --target handling_cost_bench >&2
echo "handling.sh: baseline $(git rev-parse --short "$commit") ($base)" >&2
"$build/handling" --baseline-cost="$(realpath "$dir/build/handling_cost_bench")" "$@"
