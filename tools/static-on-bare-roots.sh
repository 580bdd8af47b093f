#!/usr/bin/env bash
# Tries the static tool of the x86-64 tarball where nothing of a system is
# to be had, and on an older one: tools/check-package.sh has it copy a table,
# checked byte for byte, first in an empty root (a folder holding only the
# tool and the two files), then in a minbase Debian 11 root, made with
# debootstrap from this machine's own package source. Given the .deb too, it
# shows why the tarball is static: the .deb's dynamically linked tool must
# not start in Debian 11, whose C library is older than the one it was
# linked with.
# As tools/readme-on-bare-debian.sh does, the roots live on a tmpfs in a
# mount and PID namespace of their own, so that nothing of them outlives the
# step. Needs root, debootstrap and debian-archive-keyring.
# With --wait it makes the Debian 11 root first and then waits for the
# downloads to appear (put in place whole, with mv), so that the root is
# made while the release is; it fails once the file GIVE_UP appears
# instead (.ci/run's note that a step failed: no download is coming).
# Usage: tools/static-on-bare-roots.sh [--wait GIVE_UP] map-data-tool-VERSION-Linux-x86_64.tar.gz [DEB]
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")

if [ "${1:-}" != --inside ]; then
  give_up=-
  if [ "${1:-}" = --wait ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [--wait GIVE_UP] TARBALL [DEB]" >&2; exit 2; }
    give_up=$(realpath -m "$2")
    shift 2
  fi
  [ $# -ge 1 ] || { echo "usage: $0 [--wait GIVE_UP] TARBALL [DEB]" >&2; exit 2; }
  for tool in debootstrap unshare setpriv chroot dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 1; }
  done
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] ||
    { echo "$0 needs debian-archive-keyring" >&2; exit 1; }
  [ "$(id -u)" -eq 0 ] || { echo "$0 needs root, for debootstrap and chroot" >&2; exit 1; }
  downloads=()
  for download in "$@"; do
    downloads+=("$(realpath "$download")")
  done
  # However this script ends, the namespace's processes end with it.
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
    -- "$0" --inside "$give_up" "${downloads[@]}" &
  trap 'exit 130' INT
  trap 'exit 143' TERM
  wait $!
  exit
fi
give_up=$2
tarball=$3
deb=${4:-}
trap 'exit 130' INT
trap 'exit 143' TERM

mount -t tmpfs -o size=1g,mode=0755 bare-roots /mnt
log=/mnt/log

# shellcheck source=tools/package-source.sh
source "$top/tools/package-source.sh"
start=$SECONDS
bare_root bullseye /mnt/bullseye "$log"
echo "== debootstrap bullseye: $((SECONDS - start)) s; $(chroot /mnt/bullseye /usr/bin/ldd --version | head -n 1)"
if [ "$give_up" != - ]; then
  start=$SECONDS
  # However long a slow machine takes, unless told to give up.
  while [ ! -f "$tarball" ] || { [ -n "$deb" ] && [ ! -f "$deb" ]; }; do
    [ ! -e "$give_up" ] || { echo "$give_up appeared: the downloads are not coming" >&2; exit 1; }
    sleep 1 &
    wait $!
  done
  echo "== the downloads came $((SECONDS - start)) s later"
fi

echo "== An empty root"
mkdir /mnt/empty
"$top/tools/check-package.sh" --root /mnt/empty "$tarball"

echo "== The minbase Debian 11 root"
"$top/tools/check-package.sh" --root /mnt/bullseye "$tarball"
if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" /mnt/deb
  cp /mnt/deb/usr/bin/map-data-tool /mnt/bullseye/dynamic-map-data-tool
  if printf '3\n' | chroot /mnt/bullseye /dynamic-map-data-tool >"$log" 2>&1; then
    echo "the .deb's dynamic tool runs in Debian 11: the tarball need not be static" >&2
    exit 1
  fi
  echo "the .deb's dynamic tool in Debian 11, as expected: $(head -n 1 "$log")"
fi
