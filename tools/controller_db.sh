#!/usr/bin/env bash
# Writes assets/controllers/gamecontrollerdb.txt: the whole Linux section of the community's
# SDL_GameControllerDB file (zlib licence) as Debian ships it. Debian has no package of the
# file alone; renpy carries a copy of it, so that package's file is the source.
# Usage: tools/controller_db.sh (needs apt-get download and dpkg-deb; writes nothing else)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download renpy >/dev/null 2>&1)
deb=$(ls "$work"/renpy_*.deb)
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -x "$deb" "$work/x"
db="$work/x/usr/share/games/renpy/renpy/common/gamecontrollerdb.txt"
out=assets/controllers/gamecontrollerdb.txt
{
  sed -n '1,2p' "$db"
  echo "# The Linux section of the file, whole, as Debian's renpy package $version ships it"
  echo "# (zlib licence, see THIRD-PARTY-NOTICES.md). Your own lines go in"
  echo "# \$XDG_CONFIG_HOME/drift-missions/gamecontrollerdb.txt, which wins for the same pad."
  echo
  echo "# Linux"
  grep 'platform:Linux,' "$db"
} >"$out"
echo "$out: $(grep -c 'platform:Linux,' "$out") Linux mappings from renpy $version"
