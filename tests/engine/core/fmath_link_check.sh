#!/bin/sh
# The float maths at the link: each program given imports none of the C maths library's
# inexact functions (sinf, atan2f, powf, ...: where glibc and the web's libc differ by an
# ulp), and every such function that the physics' shared libraries (Bullet) import is one
# the program exports, so their calls bind to the game's copy (third_party/musl-math)
# rather than to glibc's. The functions IEEE 754 defines to the bit (sqrt, floor, fmod,
# round, ...) are the same in every library and pass. Names and libraries come from the
# binaries themselves, so a new stray call fails here whoever makes it. tanf alone may
# come from the C library: the camera's projection (glm::perspective) calls it, which
# draws and never steers (third_party/musl-math/exports.c says why).
# The test program makes its own reference figures with the C library and is held only to
# the second half (--bindings before it).
#   tests/engine/core/fmath_link_check.sh PROGRAM... [--bindings PROGRAM...]
set -eu
allowed='^(sqrt|fabs|floor|ceil|trunc|round|lround|llround|rint|lrint|llrint|nearbyint|fmod|remainder|remquo|copysign|fdim|fma|ldexp|scalbn|scalbln|frexp|modf|logb|ilogb|nextafter|nexttoward|finite|isinf|isnan|__finite|__isinf|__isnan|__fpclassify|__signbit|__isnanf|__isinff|__finitef|__fpclassifyf|__signbitf)[fl]?$|^tanf$'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
full=1
checked=0
for prog in "$@"; do
  [ "$prog" = --bindings ] && { full=0; continue; }
  checked=$((checked + 1))
  libm=$(ldd "$prog" | sed -n 's/.*libm\.so\.6 => \([^ ]*\).*/\1/p')
  [ -n "$libm" ] || { echo "$prog: links no libm (ldd found none)"; status=1; continue; }
  nm -D --defined-only "$libm" | awk '{print $3}' | sed 's/@.*//' | sort -u >"$tmp/libm"
  inexact() { nm -D --undefined-only "$1" | awk '{print $2}' | sed 's/@.*//' | sort -u |
    comm -12 - "$tmp/libm" | grep -Ev "$allowed" || true; }
  imported=$([ $full -eq 0 ] || inexact "$prog")
  if [ -n "$imported" ]; then
    echo "$prog imports from $libm:" $imported "(call them through engine/core/fmath.h)"
    status=1
  fi
  nm -D --defined-only "$prog" | awk '{print $3}' | sort -u >"$tmp/exported"
  # The parts of Bullet the game steps (it makes no soft bodies, whose library some links
  # load all the same).
  physics=$(ldd "$prog" | sed -n 's/.*=> \([^ ]*\(BulletDynamics\|BulletCollision\|LinearMath\)[^ ]*\).*/\1/p')
  [ -n "$physics" ] || { echo "$prog: loads no Bullet library (ldd found none)"; status=1; }
  for lib in $physics; do
    missing=$(inexact "$lib" | comm -23 - "$tmp/exported")
    if [ -n "$missing" ]; then
      echo "$lib calls, and $prog does not export:" $missing "(add them to third_party/musl-math)"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "fmath link check: $checked programs, no inexact maths from the C library"
exit $status
