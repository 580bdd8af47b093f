#!/usr/bin/env bash
# Unpacks a Debian package or a tarball into a scratch folder (the machine
# itself is not changed), checks its layout, and has the unpacked tool copy
# a table from a PC file into a Mac file, comparing the result byte for
# byte. A tool for 64-bit ARM runs under qemu-user on another machine.
# With --root, the tool and the two files go into the top folder of ROOT, a
# system's root (an empty folder will do) where the tool then runs, entered
# with chroot (which needs root).
# Usage: tools/check-package.sh [--root ROOT] DOWNLOAD...
#   (map-data-tool_VERSION_ARCH.deb, map-data-tool-VERSION-Linux-MACHINE.tar.gz)
set -euo pipefail
for tool in dpkg-deb tar readelf perl; do
  command -v "$tool" >/dev/null ||
    { echo "$0 needs $tool (Debian: dpkg, tar, binutils, perl-base)" >&2; exit 1; }
done
root=
if [ "${1:-}" = --root ]; then
  root=$(realpath "$2")
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--root ROOT] DOWNLOAD..." >&2; exit 2; }
if [ $# -gt 1 ]; then
  for download in "$@"; do
    "$0" ${root:+--root "$root"} "$download"
  done
  exit
fi
download=$(realpath "$1")
name=${download##*/}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Where the PC file and the Mac file lie: the folder the tool runs in.
work=$scratch/work
mkdir "$work"
case "$name" in
  *.deb)
    dpkg-deb -x "$download" "$scratch/root"
    top=$scratch/root/usr ;;
  *.tar.gz)
    mkdir "$scratch/root"
    tar -xzf "$download" -C "$scratch/root"
    top=$scratch/root/${name%.tar.gz} ;;
  *)
    echo "$name: neither a Debian package nor a tarball" >&2
    exit 2 ;;
esac

for file in bin/map-data-tool share/man/man1/map-data-tool.1.gz \
  share/doc/map-data-tool/copyright share/doc/map-data-tool/README.md \
  share/doc/map-data-tool/GUIDE.md; do
  if [ ! -f "$top/$file" ]; then
    echo "$name lacks ${top#"$scratch"/root}/$file" >&2
    exit 1
  fi
done
tool=("$top/bin/map-data-tool")
machine=$(readelf -h "${tool[0]}" | sed -n 's/^ *Machine: *//p')
if [ -n "$root" ]; then
  work=$root
  cp "${tool[0]}" "$root/map-data-tool"
  trap 'rm -rf "$scratch" "$root/map-data-tool" "$root/game.exe" "$root/data.bin"' EXIT
  tool=(chroot "$root" /map-data-tool)
fi
if [ "$machine" = AArch64 ] && [ "$(uname -m)" != aarch64 ]; then
  command -v qemu-aarch64-static >/dev/null ||
    { echo "$0 needs qemu-aarch64-static (Debian: qemu-user-static)" >&2; exit 1; }
  # A dynamic tool's loader and libraries come from the cross C library.
  tool=(qemu-aarch64-static -L /usr/aarch64-linux-gnu "${tool[@]}")
fi

# The doc folder's README is the user's part of README.md: every line
# before the section on building.
readme=$(dirname "$(realpath "$0")")/../README.md
users=$(awk '/^## Building from source$/ { exit } { print }' "$readme")
if ! cmp -s <(printf '%s\n' "$users") "$top/share/doc/map-data-tool/README.md"; then
  echo "$name: its README is not the user's part of README.md" >&2
  exit 1
fi
if ! cmp -s "$(dirname "$readme")/GUIDE.md" "$top/share/doc/map-data-tool/GUIDE.md"; then
  echo "$name: its GUIDE.md is not the source's" >&2
  exit 1
fi

# SIZE bytes from a xorshift generator started at SEED: the same bytes on
# every run, so that a failure can be replayed.
pattern() {
  perl -e 'my ($size, $x) = @ARGV; my $bytes = "";
    while (length($bytes) < $size) {
      $x ^= ($x << 13) & 0xffffffff; $x ^= $x >> 17; $x ^= ($x << 5) & 0xffffffff;
      $bytes .= pack("V", $x);
    }
    print substr($bytes, 0, $size);' "$1" "$2"
}

# Fixtures whose every record differs: the PC file reaches past its
# original table, the Mac file past its table.
cd "$scratch"
pattern 700000 1 >"$work/game.exe"
pattern 1400000 2 >"$work/data.bin"
cp "$work/data.bin" data.before
(cd "$work" && printf '1 game.exe data.bin 1 3\n' | "${tool[@]}") >output.txt

# The bytes of FILE from START, COUNT of them (all the rest without COUNT).
bytes() {
  dd if="$1" iflag=skip_bytes,count_bytes bs=65536 skip="$2" ${3:+count=$3} status=none
}
pc_start=604080
mac_start=1337248
mac_end=$((mac_start + 18715))
for i in $(seq 0 94); do
  bytes "$work/game.exe" $((pc_start + 200 * i)) 197
done >expected-table
cmp expected-table <(bytes "$work/data.bin" "$mac_start" 18715)
cmp <(bytes data.before 0 "$mac_start") <(bytes "$work/data.bin" 0 "$mac_start")
cmp <(bytes data.before "$mac_end") <(bytes "$work/data.bin" "$mac_end")
if grep -q Oops output.txt; then
  echo "$name: its tool reported a failure:" >&2
  cat output.txt >&2
  exit 1
fi
echo "$name: its tool ($machine) copied the table byte for byte${root:+ in the root $root}"
