#!/bin/bash
# The page's download, raw and gzip-compressed (what a server with compression sends):
#   bench/web_size.sh [SITE_DIR]       (default build-web/site, made by make web)
set -euo pipefail
site=${1:-build-web/site}
total=0 ztotal=0
for f in index.html drift-missions.js drift-missions.wasm drift-missions.data; do
  raw=$(stat -c %s "$site/$f")
  z=$(gzip -9 -c "$site/$f" | wc -c)
  printf '%-22s %10d bytes, %10d gzip -9\n' "$f" "$raw" "$z"
  total=$((total + raw)) ztotal=$((ztotal + z))
done
printf '%-22s %10d bytes, %10d gzip -9 (%.2f MB compressed)\n' total "$total" "$ztotal" \
  "$(echo "$ztotal / 1000000" | bc -l)"
