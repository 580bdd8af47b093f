#!/usr/bin/env bash
# Checks that every download in a release folder carries the license: the
# Debian package and the tarball as their copyright file (packaging/copyright,
# whose Expat text is LICENSE's), the Windows ZIPs as LICENSE.txt with UTF-8's
# byte order mark and CR LF line ends, the web edition's ZIP as LICENSE. A download of another kind is
# an error: it would go out unchecked (SHA256SUMS and BUILDINFO are the
# release's own texts).
# Usage: tools/check-license.sh dist/
set -euo pipefail
for tool in dpkg-deb tar python3; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian: dpkg, tar, python3)" >&2; exit 1; }
done
if [ $# != 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 RELEASE_FOLDER" >&2
  exit 2
fi
dist=$(realpath "$1")
top=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
license=$top/LICENSE
copyright=$top/packaging/copyright

# The copyright file's Expat text must be LICENSE's after its title and
# copyright line, as Debian's format writes it: indented by a blank, and an
# empty line as " .".
expat=$(awk '/^License: Expat$/ { n++ } n == 2 && /^ / { print }' "$copyright")
if [ "$expat" != "$(sed -n '5,$p' "$license" | sed 's/^$/./; s/^/ /')" ]; then
  echo "packaging/copyright's License: Expat paragraph is not the text of LICENSE" >&2
  exit 1
fi
if grep -q '^License: none' "$copyright"; then
  echo "packaging/copyright still has a License: none" >&2
  exit 1
fi

# Compares the unpacked FILE with EXPECTED (a file), naming the DOWNLOAD.
same() {
  if [ ! -f "$1" ]; then
    echo "$3 lacks ${1#"$scratch"/*/}" >&2
    return 1
  fi
  cmp -s "$1" "$2" || { echo "$3: ${1#"$scratch"/*/} is not $4" >&2; return 1; }
}

{ printf '\357\273\277' && tr -d '\r' <"$license" | sed 's/$/\r/'; } >"$scratch/LICENSE.txt"
status=0
checked=0
for path in "$dist"/*; do
  name=${path##*/}
  case "$name" in SHA256SUMS | BUILDINFO) continue ;; esac
  unpacked=$scratch/$name
  mkdir "$unpacked"
  case "$name" in
    *.deb)
      dpkg-deb -x "$path" "$unpacked"
      same "$unpacked/usr/share/doc/map-data-tool/copyright" "$copyright" "$name" \
        "packaging/copyright" || status=1 ;;
    *-Linux-*.tar.gz)
      tar -xzf "$path" -C "$unpacked"
      same "$unpacked/${name%.tar.gz}/share/doc/map-data-tool/copyright" "$copyright" "$name" \
        "packaging/copyright" || status=1 ;;
    *-win64.zip | *-win32.zip)
      python3 -m zipfile -e "$path" "$unpacked"
      same "$unpacked/${name%.zip}/LICENSE.txt" "$scratch/LICENSE.txt" "$name" \
        "LICENSE with a UTF-8 byte order mark and CR LF line ends" || status=1 ;;
    *-web.zip)
      python3 -m zipfile -e "$path" "$unpacked"
      same "$unpacked/${name%.zip}/LICENSE" "$license" "$name" "LICENSE" || status=1 ;;
    *)
      echo "$name: a download of a kind this check does not know" >&2
      status=1 ;;
  esac
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "$dist holds no download" >&2; exit 1; }
[ "$status" = 0 ] || exit 1
echo "every one of the $checked downloads carries the MIT license"
