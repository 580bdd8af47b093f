#!/usr/bin/env bash
# Makes the downloads into dist/ with a SHA256SUMS over them: builds every
# platform afresh in build-release/ (and the web edition in build-web/), runs
# the Linux suite against the dynamic and the static tool, for x86-64 and for
# 64-bit ARM (under qemu-user), both Windows suites under Wine and the web
# edition's suite and browser tests, checks the static tools' protections,
# and packs only once all have passed. The builds and suites run side by
# side, run by ninja (tools/ninja-steps.sh), each logged in
# build-release/logs/, in a PID namespace of their own, so that nothing of
# them outlives the release (tools/in-namespace.sh). Two runs from any
# two clones of one commit give the same bytes: every time stamp is the last
# commit's (SOURCE_DATE_EPOCH, kept if set), and neither the caller's user,
# umask, time zone, locale nor compiler flags reach the files; nor does the
# source's folder, blanks and letters outside ASCII in its path included.
# dist/BUILDINFO names the commit and the Debian packages, with their
# versions, of every tool and library the downloads were made with
# (tools/build-info.sh), so that a rebuild can use the same.
# It installs nothing. With --without-suites it builds and packs the same
# downloads without testing them: only a second build of a commit whose
# downloads another run of it has tested, to show they come out the same.
# It refuses a tree with changes not committed (tracked files changed, or
# files neither tracked nor ignored): the downloads would hold what no
# commit does. --allow-dirty builds it anyway, and the downloads' version
# then says so (1.0.0+dirty).
# Usage: tools/release.sh [--without-suites] [--allow-dirty]
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: tools/release.sh [--without-suites] [--allow-dirty]"
# Everything below runs in one locale, whatever the caller's: LC_ALL
# outranks LC_CTYPE, LANG and the rest.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
# Debian's own tools only, whatever else the caller's PATH holds, so that
# the packages dist/BUILDINFO names are all the downloads were made with.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# shellcheck source=tools/ninja-steps.sh
source tools/ninja-steps.sh

# The builds and suites, run by ninja as tools/release.sh --step NAME.
# Configures and builds a preset, with as many compilers as CI gives each
# build; runs a test preset's suite.
configure_and_build() {
  cmake --preset "$1" -DMAP_DATA_TOOL_VERSION_SUFFIX="$version_suffix" &&
    cmake --build --preset "$1" -j "${MAP_DATA_TOOL_BUILD_JOBS:-$jobs}"
}
build() { configure_and_build "$1"; }
suite() { ctest --preset "$1" -j "$jobs"; }
# Each suite runs once its tool and its tests are built, beside the others:
# the web edition's under Node.js and its page in three browsers (the
# longest, so its builds come first); the Windows ones under Wine, each in a
# prefix of its own; for 64-bit ARM, the dynamic (the .deb's) and the static
# (the tarball's) under qemu-user; the Linux suite against the dynamic and
# the static tool.
# With --without-suites, only the tools' builds are declared.
declare_steps() {
  local preset
  build_step web -- build web
  with_suites build_step web-tests -- build web-tests
  with_suites step web-suite web web-tests -- suite web-tests
  build_step windows -- build release-windows
  with_suites build_step wine-tests -- build release-wine-tests
  with_suites step wine-suite windows wine-tests -- suite release-wine-tests
  build_step win32 -- build release-win32
  with_suites build_step win32-wine-tests -- build release-win32-wine-tests
  with_suites step win32-wine-suite win32 win32-wine-tests -- suite release-win32-wine-tests
  for preset in arm64 arm64-static; do
    build_step "$preset" -- build "release-$preset"
    with_suites build_step "$preset-tests" -- build "release-$preset-tests"
    with_suites step "$preset-suite" "$preset" "$preset-tests" -- suite "release-$preset-tests"
  done
  build_step linux -- build release
  with_suites step linux-suite linux -- suite release
  build_step linux-static -- build release-static
  with_suites step linux-static-suite linux-static -- suite release-static
  step static-protections linux-static arm64-static -- \
    tools/check-static.sh build-release/linux-static/map-data-tool build-release/arm64-static/map-data-tool
}
with_suites() { [ "$suites" = no ] || "$@"; }

case "${1:-}" in
  --step)
    suites=$MAP_DATA_TOOL_RELEASE_SUITES version_suffix=$MAP_DATA_TOOL_RELEASE_SUFFIX jobs=$MAP_DATA_TOOL_RELEASE_JOBS
    steps_one build-release/logs "$2"
    exit
    ;;
  --inside) inside=yes && shift ;;
  *) inside=no ;;
esac
suites=yes
allow_dirty=no
for option in "$@"; do
  case "$option" in
    --without-suites) suites=no ;;
    --allow-dirty) allow_dirty=yes ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
# A source without its history (an unpacked archive) has nothing to
# compare with; in git, whatever is not committed would go into the
# downloads under the commit's version.
in_git=no
if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  in_git=yes
fi
version_suffix=
if [ $in_git = yes ]; then
  changes=$(git status --porcelain)
  if [ -n "$changes" ] && [ $allow_dirty = no ]; then
    {
      echo "tools/release.sh: the tree has changes not committed, which the downloads would hold:"
      while IFS= read -r line; do echo "  $line"; done <<<"$changes"
      echo "Commit them, or build with --allow-dirty: the downloads' version then ends in +dirty."
    } >&2
    exit 1
  fi
  [ -z "$changes" ] || version_suffix=+dirty
fi

# Notes each tool on standard input ("tool package" lines) that is missing,
# with the Debian package that brings it.
missing=()
need_tools() {
  local tool package
  while read -r tool package; do
    command -v "$tool" >/dev/null || missing+=("$tool (apt-get install --no-install-recommends $package)")
  done
}
need_tools <<'TOOLS'
cmake cmake
g++ g++
gzip gzip
fakeroot fakeroot
ninja ninja-build
sha256sum coreutils
dpkg-shlibdeps dpkg-dev
readelf binutils
aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
aarch64-linux-gnu-objdump binutils-aarch64-linux-gnu
qemu-aarch64-static qemu-user-static
x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
i686-w64-mingw32-g++ g++-mingw-w64-i686
i686-w64-mingw32-windres binutils-mingw-w64-i686
/usr/lib/wine/wine64 wine64
/usr/lib/wine/wine wine32:i386
setarch util-linux
clang++ clang
wasm-ld lld
wasm-opt binaryen
esbuild esbuild
node nodejs
chromium chromium
firefox-esr firefox-esr
WebKitWebDriver webkit2gtk-driver
xvfb-run xvfb
TOOLS
[ -f /usr/include/gtest/gtest.h ] || missing+=("GoogleTest (apt-get install libgtest-dev)")
[ -f /usr/lib/x86_64-linux-gnu/libc.a ] || missing+=("the static C library (apt-get install libc6-dev)")
[ -f /var/lib/dpkg/info/libc6:arm64.symbols ] ||
  missing+=("the arm64 C library, for the arm64 package's Depends (dpkg --add-architecture arm64 && apt-get update && apt-get install libc6:arm64)")
[ -f /usr/include/wasm32-wasi/stdio.h ] && [ -d /usr/include/wasm32-wasi/c++ ] ||
  missing+=("the C and C++ libraries for WASI (apt-get install wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32)")
[ $suites = no ] || [ -d tests/browser/node_modules ] ||
  missing+=("the browser tests' packages (cd tests/browser && npm ci)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'tools/release.sh needs:\n' >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

# The rest runs in a PID namespace of its own, as the user who runs it, so
# that the browsers' sandboxes are theirs: once it ends, passed, failed or
# stopped, nothing it started is left running, and its temporary folder,
# the TMPDIR of everything it runs, is removed.
[ $inside = yes ] || exec tools/in-namespace.sh release self bash "$PWD/tools/release.sh" --inside "$@"
trap 'exit 143' TERM

if [ -n "$version_suffix" ]; then
  echo "tools/release.sh: the downloads hold changes not committed; their version ends in $version_suffix" >&2
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if [ $in_git = yes ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    # A source without its history: the date of the latest changelog entry.
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n 1)" +%s)
  fi
fi
export SOURCE_DATE_EPOCH
umask 022
export TZ=UTC  # ZIP members carry local times
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

# As many cases at once as CI gives a suite, or as there are cores.
jobs=${MAP_DATA_TOOL_TEST_JOBS:-$(nproc)}
rm -rf build-release dist build-web build-web-tests
# What the steps need to know.
export MAP_DATA_TOOL_RELEASE_SUITES=$suites MAP_DATA_TOOL_RELEASE_SUFFIX=$version_suffix \
  MAP_DATA_TOOL_RELEASE_JOBS=$jobs
echo "== Builds and suites side by side; their logs: build-release/logs/"
# As many builds at once as CI gives a release, or three; no new step
# while the load is as CI holds it, or three times the machine's cores.
steps_ninja build-release/logs tools/release.sh "${MAP_DATA_TOOL_BUILD_POOL:-3}"
steps_run build-release/logs "${MAP_DATA_TOOL_LOAD:-$(($(nproc --all) * 3))}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/linux/CMakeCache.txt)$version_suffix

echo "== Packages"
# The archives' members belong to root, not to whoever packs them.
(cd build-release/linux && fakeroot cpack -G DEB)
(cd build-release/linux-static && fakeroot cpack -G TGZ)
(cd build-release/arm64 && fakeroot cpack -G DEB)
(cd build-release/arm64-static && fakeroot cpack -G TGZ)
(cd build-release/windows && fakeroot cpack -G ZIP)
(cd build-release/win32 && fakeroot cpack -G ZIP)
downloads=(
  "build-release/linux/map-data-tool_${version}_amd64.deb"
  "build-release/linux-static/map-data-tool-${version}-Linux-x86_64.tar.gz"
  "build-release/arm64/map-data-tool_${version}_arm64.deb"
  "build-release/arm64-static/map-data-tool-${version}-Linux-aarch64.tar.gz"
  "build-release/windows/map-data-tool-${version}-win64.zip"
  "build-release/win32/map-data-tool-${version}-win32.zip"
  "build-web/map-data-tool-${version}-web.zip"
)

mkdir dist
cp "${downloads[@]}" dist/
tools/build-info.sh "$version" >dist/BUILDINFO
cd dist
sha256sum -- "${downloads[@]##*/}" BUILDINFO >SHA256SUMS
sha256sum --check --quiet SHA256SUMS
echo "== dist/, made at $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC') (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
cat SHA256SUMS
