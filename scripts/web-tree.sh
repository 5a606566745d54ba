# Sourced by scripts/web-build and scripts/web-test: the Debian 13 tree in the build folder
# (debootstrap, made once, with the web toolchain and the header-only libraries) and
# in_tree, which runs a command inside it with the worktree at /src.
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
tree=$out/trixie
jobs=${JOBS:-6}
mirror=${DM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=trixie
# The packages of the tree: the toolchain, the tools of the libraries' builds and the
# header-only libraries the game includes (their headers are read, never their binaries).
tree_packages="emscripten cmake make python3 dpkg-dev libglm-dev libstb-dev libtomlplusplus-dev
  libcli11-dev libspdlog-dev libfmt-dev libtinygltf-dev nlohmann-json3-dev tcl gcc libc6-dev"
tree_stamp=$tree/.drift-missions-tree-1

if [ "$(id -u)" -ne 0 ]; then
  echo "web-build: debootstrap and the tree's private mounts need root (try: sudo make web)" >&2
  exit 1
fi

# The host needs debootstrap and the suite's keyring, both Debian packages.
need=()
command -v debootstrap >/dev/null || need+=(debootstrap)
[ -f /usr/share/keyrings/debian-archive-keyring.gpg ] || need+=(debian-archive-keyring)
command -v unshare >/dev/null || need+=(util-linux)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# Runs a command inside the tree with the worktree at /src, in a mount namespace of its own
# (the mounts vanish with it, whatever happens).
in_tree() {
  unshare -m --propagation private /bin/sh -c '
    set -e
    tree=$1 src=$2; shift 2
    mount --bind "$src" "$tree/src"
    mount -t proc proc "$tree/proc"
    exec chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 JOBS='"$jobs"' /bin/bash -c "$*"
  ' in_tree "$tree" "$root" "$@"
}

if [ ! -f "$tree_stamp" ]; then
  echo "web-build: making the Debian 13 tree in $tree (once; a few minutes)"
  if [ ! -x "$tree/usr/bin/apt-get" ]; then
    rm -rf "$tree"
    debootstrap --variant=minbase "$suite" "$tree" "$mirror" >"$out/debootstrap.log" 2>&1 || {
      tail -20 "$out/debootstrap.log" >&2
      exit 1
    }
  fi
  mkdir -p "$tree/src" "$tree/cache"
  cat >"$tree/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb-src $mirror $suite main
EOF
  in_tree "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends $(echo $tree_packages)" >"$out/tree-packages.log" 2>&1 || {
    tail -20 "$out/tree-packages.log" >&2
    exit 1
  }
  touch "$tree_stamp"
fi

