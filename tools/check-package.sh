#!/usr/bin/env bash
# Unpacks the Debian package into a scratch folder (the machine itself is not
# changed), checks its layout, and has the unpacked tool copy a table from a
# PC file into a Mac file, comparing the result byte for byte.
# Usage: tools/check-package.sh build/map-data-tool_VERSION_amd64.deb
set -euo pipefail
for tool in dpkg-deb perl; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian: dpkg, perl-base)" >&2; exit 1; }
done
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"

for file in usr/bin/map-data-tool usr/share/man/man1/map-data-tool.1.gz \
  usr/share/doc/map-data-tool/copyright usr/share/doc/map-data-tool/README.md; do
  if [ ! -f "$scratch/root/$file" ]; then
    echo "the package lacks /$file" >&2
    exit 1
  fi
done

# The doc folder's README is the user's part of README.md: every line
# before the section on building.
readme=$(dirname "$(realpath "$0")")/../README.md
users=$(awk '/^## Building from source$/ { exit } { print }' "$readme")
if ! cmp -s <(printf '%s\n' "$users") "$scratch/root/usr/share/doc/map-data-tool/README.md"; then
  echo "the package's README is not the user's part of README.md" >&2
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
pattern 700000 1 >game.exe
pattern 1400000 2 >data.bin
cp data.bin data.before
printf '1 game.exe data.bin 1 3\n' | "$scratch/root/usr/bin/map-data-tool" >output.txt

# The bytes of FILE from START, COUNT of them (all the rest without COUNT).
bytes() {
  dd if="$1" iflag=skip_bytes,count_bytes bs=65536 skip="$2" ${3:+count=$3} status=none
}
pc_start=604080
mac_start=1337248
mac_end=$((mac_start + 18715))
for i in $(seq 0 94); do
  bytes game.exe $((pc_start + 200 * i)) 197
done >expected-table
cmp expected-table <(bytes data.bin "$mac_start" 18715)
cmp <(bytes data.before 0 "$mac_start") <(bytes data.bin 0 "$mac_start")
cmp <(bytes data.before "$mac_end") <(bytes data.bin "$mac_end")
if grep -q Oops output.txt; then
  echo "the packaged tool reported a failure:" >&2
  cat output.txt >&2
  exit 1
fi
echo "the packaged tool copied the table byte for byte"
