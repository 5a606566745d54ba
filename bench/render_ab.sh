#!/usr/bin/env bash
# Two builds' window benchmark side by side in one run: both processes start together and
# take turns through a pair of named pipes, one block of frames each, so the machine's load
# falls on both alike. Prints each one's report, the baseline first.
#
#   bench/render_ab.sh BENCH BASELINE_DIR [NEW_DIR] [BENCH ARGS...]
#   e.g. bench/render_ab.sh models_bench /tmp/base-build build --frames=600
set -euo pipefail
bench="${1:?usage: bench/render_ab.sh BENCH BASELINE_DIR [NEW_DIR] [ARGS...]}"
base="${2:?usage: bench/render_ab.sh BENCH BASELINE_DIR [NEW_DIR] [ARGS...]}"
new="${3:-build}"
shift $(($# < 3 ? $# : 3))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkfifo "$work/to_base" "$work/to_new"
timeout 1800 "$base/$bench" --turns="$work/to_base,$work/to_new" "$@" >"$work/base.txt" 2>&1 &
base_pid=$!
timeout 1800 "$new/$bench" --turns="$work/to_new,$work/to_base" "$@" >"$work/new.txt" 2>&1 &
new_pid=$!
printf t >"$work/to_base"  # the baseline takes the first turn
wait "$base_pid" || true
wait "$new_pid" || true
echo "== baseline ($base)"
cat "$work/base.txt"
echo "== new ($new)"
cat "$work/new.txt"
