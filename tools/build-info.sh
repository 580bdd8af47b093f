#!/usr/bin/env bash
# Prints what a release's downloads were made from and with, for
# dist/BUILDINFO: the commit and any change not committed, SOURCE_DATE_EPOCH,
# the Debian release, and for each tool the release's builds run and each
# library they link in, the Debian package that holds it with its version;
# then every one of those packages, with those holding the shared libraries
# the tools load and the interpreters of the tools that are scripts, as
# apt-get install takes them. The tools are those the presets' toolchains
# (cmake/*.cmake) and CPack name, found on PATH as CMake finds them. It
# holds no time but the commit's, no path, user or host name: two releases
# of one commit on one machine hold the same.
# Usage: tools/build-info.sh VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# != 1 ]; then
  echo "usage: tools/build-info.sh VERSION" >&2
  exit 2
fi
export LC_ALL=C.UTF-8
# The tools tools/release.sh runs: Debian's own.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

# What is noted, in order: a few words saying what (no path), the file, and
# whether it is a program (whose shared libraries and interpreter count too).
whats=()
paths=()
kinds=()
note() {
  whats+=("$1")
  paths+=("$(readlink -f -- "$2" 2>/dev/null || echo "$2")")
  kinds+=("${3:-file}")
}

# A program named on PATH, as the toolchain files name them.
tool() { note "$1 ($2)" "$(command -v "$1" || echo "$1")" program; }

# What a compiler runs and links in: PROGRAMS by -print-prog-name, FILES by
# -print-file-name (a bare name found on PATH when the compiler has none of
# its own).
compiler_parts() {
  local compiler=$1 where=$2 programs_list=$3 files_list=$4 name path
  shift 4
  for name in $programs_list; do
    path=$("$compiler" "$@" -print-prog-name="$name")
    [[ "$path" == /* ]] || path=$(command -v "$path" || echo "$path")
    note "$name ($where)" "$path" program
  done
  for name in $files_list; do
    note "$name ($where)" "$("$compiler" "$@" -print-file-name="$name")"
  done
}

tool cmake "configures every build"
tool cpack "packs the .deb, .tar.gz and .zip"
tool make "runs the builds"
tool c++ "Linux x86-64"
compiler_parts c++ "Linux x86-64" "cc1plus as ld" "libstdc++.a libgcc.a libc.a"
tool strip "Linux x86-64"
note "libc.so.6 (the amd64 package's Depends)" /lib/x86_64-linux-gnu/libc.so.6
tool aarch64-linux-gnu-g++ "Linux ARM"
compiler_parts aarch64-linux-gnu-g++ "Linux ARM" "cc1plus as ld" "libstdc++.a libgcc.a libc.a"
tool aarch64-linux-gnu-strip "Linux ARM"
note "libc.so.6 (the arm64 package's Depends)" /lib/aarch64-linux-gnu/libc.so.6
tool dpkg-shlibdeps "the packages' Depends"
tool gzip "the manual and the changelog"
tool fakeroot "the packers' user"
tool x86_64-w64-mingw32-g++ "Windows 64-bit"
compiler_parts x86_64-w64-mingw32-g++ "Windows 64-bit" "cc1plus as ld" \
  "libstdc++.a libgcc.a libmsvcrt.a"
tool x86_64-w64-mingw32-windres "Windows 64-bit"
tool i686-w64-mingw32-g++ "Windows 32-bit"
compiler_parts i686-w64-mingw32-g++ "Windows 32-bit" "cc1plus as ld" \
  "libstdc++.a libgcc.a libmsvcrt.a"
tool i686-w64-mingw32-windres "Windows 32-bit"
tool clang++ "web"
compiler_parts clang++ "web" "wasm-ld" "libc.a libc++.a libc++abi.a" --target=wasm32-wasi
note "compiler-rt builtins (web)" \
  "$(clang++ --target=wasm32-wasi --rtlib=compiler-rt -print-libgcc-file-name)"
tool wasm-opt "web"
tool python3 "the page and its ZIP"
note "zipfile (the web ZIP)" "$(python3 -c 'import zipfile; print(zipfile.__file__)')"

# The shared libraries the programs load, and the interpreter a script
# names (its first word, or the command /usr/bin/env starts).
loaded=()
for i in "${!paths[@]}"; do
  program=${paths[$i]}
  if [ "${kinds[$i]}" != program ] || [ ! -f "$program" ]; then
    continue
  fi
  while read -r library; do
    loaded+=("$(readlink -f -- "$library")")
  done < <(ldd "$program" 2>/dev/null | grep -o '/[^ ]*' || true)
  if [ "$(head -c 2 "$program")" = '#!' ]; then
    read -r interpreter argument <"$program"
    interpreter=${interpreter#\#!}
    [ "$interpreter" != /usr/bin/env ] || interpreter=$(command -v "$argument" || true)
    loaded+=("$(readlink -f -- "$interpreter")")
  fi
done

# Each file's package, from one dpkg-query for all of them; dpkg lists some
# files by their path before /usr was merged (/lib/...).
declare -A package_of
candidates=()
for path in "${paths[@]}" "${loaded[@]}"; do
  candidates+=("$path")
  [[ "$path" != /usr/* ]] || candidates+=("${path#/usr}")
done
while IFS= read -r line; do
  case "$line" in diversion\ by*) continue ;; esac
  path=${line#*: }
  owner=${line%%: *}
  package_of[$path]=${owner%%, *}
  [[ "$path" == /usr/* ]] || package_of[/usr$path]=${owner%%, *}
done < <(dpkg-query -S "${candidates[@]}" 2>/dev/null || true)
declare -A version_of
# shellcheck disable=SC2016 # dpkg-query's own fields
while read -r package version; do
  version_of[$package]=$version
done < <(printf '%s\n' "${package_of[@]}" | sort -u |
  xargs dpkg-query -W -f '${binary:Package} ${Version}\n')

echo "Map Data Tool $1: what its downloads were made from and with (tools/release.sh)"
echo
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  echo "source: git commit $(git rev-parse HEAD)"
  changes=$(git status --porcelain)
  if [ -n "$changes" ]; then
    echo "changes not committed, which the downloads hold:"
    while IFS= read -r line; do echo "  $line"; done <<<"$changes"
  fi
else
  echo "source: no git history; SOURCE_DATE_EPOCH from packaging/changelog"
fi
echo "SOURCE_DATE_EPOCH: ${SOURCE_DATE_EPOCH:-not set} (every time stamp in the downloads)"
# shellcheck source=/dev/null
system=$(. /etc/os-release && echo "$PRETTY_NAME")
echo "system: $system, /etc/debian_version $(cat /etc/debian_version 2>/dev/null || echo none)," \
  "on $(dpkg --print-architecture)"
echo
echo "What the builds ran and linked in, and its Debian package:"
for i in "${!whats[@]}"; do
  path=${paths[$i]}
  package=${package_of[$path]:-}
  if [ -n "$package" ]; then
    found="$package ${version_of[$package]}"
  elif [ ! -e "$path" ]; then
    found="not found"
  elif [ "${kinds[$i]}" = program ]; then
    found="not from a Debian package: $("$path" --version 2>/dev/null | head -n 1 || true)"
  else
    found="not from a Debian package"
  fi
  printf '  %-44s %s\n' "${whats[$i]}" "$found"
done
echo
echo "Every package these come from, and those of the libraries they load, as"
echo "apt-get install -y --no-install-recommends takes them:"
for path in "${paths[@]}" "${loaded[@]}"; do
  package=${package_of[$path]:-}
  [ -z "$package" ] || echo "  $package=${version_of[$package]}"
done | sort -u
