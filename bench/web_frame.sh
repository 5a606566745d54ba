#!/bin/bash
# Frame time of the page in Chromium against the native window, on the same software
# renderer (Mesa's llvmpipe: ANGLE on it in the page, directly in the window under Xvfb),
# side by side: the still menu and free roam with the car parked, frames a second and CPU
# per frame, medians. Chromium on SwiftShader (the browser tests' renderer) for reference.
# Needs make web, make build and root (the web build's tree); DISPLAY an X server for the
# window (an Xvfb: Xvfb :N -screen 0 1280x720x24).
#   DISPLAY=:N bench/web_frame.sh [RUNS] [SECONDS]
set -euo pipefail
runs=${1:-3} seconds=${2:-20}
. "$(dirname "$0")/../scripts/web-tree.sh" "$(dirname "$0")/../build-web"
: "${DISPLAY:?set DISPLAY to the X server the native window draws on}"
# ANGLE's OpenGL back end in the tree needs Mesa's EGL; Vulkan's is lavapipe.
in_tree "dpkg-query -W libegl-mesa0 >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends libegl1 libegl-mesa0 >/dev/null"
rel=${out#"$root"/}
for r in llvmpipe swiftshader; do
  in_tree "cd /src && NODE_PATH=/cache/npm/node_modules node bench/web_frame.cjs /src/$rel/site $runs $r"
done
echo "native window on $DISPLAY (Mesa's llvmpipe; the same binary twice, two samples a run):"
# menu: the still menu; idle: free roam, the car parked (bench/window_cpu.sh's kinds).
KINDS="menu idle" "$root/bench/window_cpu.sh" "$root/build/drift-missions" "$root/build/drift-missions" \
  "$seconds" "$runs" | grep -v '^\(menu\|idle\) run'
