#!/usr/bin/env bash
# The UI's own CPU a frame, side by side: ui_layout_bench of two builds run in turn, ROUNDS
# times each, then the medians of their medians and the ratio new/baseline.
#   bench/ui_layout.sh BASELINE_BENCH NEW_BENCH [ROUNDS]
set -euo pipefail
base=$1 new=$2 rounds=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for _ in $(seq "$rounds"); do
  "$base" | tee -a "$tmp/base"
  "$new" | tee -a "$tmp/new"
done
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for what in menu gameplay; do
  col=$([ "$what" = menu ] && echo 3 || echo 6)
  b=$(awk -v c="$col" '{print $c}' "$tmp/base" | median)
  n=$(awk -v c="$col" '{print $c}' "$tmp/new" | median)
  awk -v w="$what" -v b="$b" -v n="$n" 'BEGIN {printf "%-9s baseline %.4f ms  new %.4f ms  ratio %.2f\n", w, b, n, n / b}'
done
