#!/usr/bin/env bash
# Tries the README as a new machine would: makes a minbase Debian root of
# RELEASE (bookworm, Debian 12, the default; or trixie, Debian 13) with
# debootstrap from this machine's own package source, copies the tracked
# files in, and runs there, each with a clean environment, the command
# lines the README marks with <!-- on a bare Debian: KEY -->: the build's
# prerequisites, the run command (answering 3, expecting the farewell), the
# tests' prerequisites and the test command (expecting every test to pass).
# With --web, the web edition's build and its tests that need no browser
# in place of the README's run and test lines: the README's prerequisites,
# then the packages the web edition needs (WEB_PREREQUISITES below).
# The root lives on a tmpfs in a mount and PID namespace of its own, so that
# no mount, file or process of it outlives the step, however the step ends.
# Needs root, debootstrap and debian-archive-keyring; takes a few minutes.
# Usage: tools/readme-on-bare-debian.sh [--web] [RELEASE]
set -euo pipefail
cd "$(dirname "$0")/.."

# The indented command line after the marker KEY in the top-level Markdown
# files; each key is marked exactly once, so the check follows the text.
marked() {
  local lines
  lines=$(awk -v key="$1" '
    $0 == "<!-- on a bare Debian: " key " -->" { found = 1; next }
    found && /^$/ { next }
    found { if (sub(/^    /, "")) print; else print "(no indented line)"; found = 0 }' ./*.md)
  if [ -z "$lines" ] || [ "$(wc -l <<<"$lines")" -ne 1 ] || [ "$lines" = "(no indented line)" ]; then
    echo "the README should mark one indented command line as \"$1\"; it has: ${lines:-none}" >&2
    return 1
  fi
  echo "$lines"
}

# Only what each package needs, as every install of the project's: the web
# edition's compiler for WASI, its libraries, binaryen, esbuild for the
# page's scripts, Python for the page's making and Node.js for its tests.
WEB_PREREQUISITES="clang lld wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32 binaryen esbuild python3 nodejs"

if [ "${1:-}" != --inside ]; then
  web=no
  [ "${1:-}" != --web ] || { web=yes; shift; }
  release=${1:-bookworm}
  case "$release" in
    bookworm | trixie) ;;
    *) echo "usage: $0 [--web] [bookworm|trixie]" >&2; exit 2 ;;
  esac
  for tool in debootstrap unshare setpriv chroot gpgv git; do
    command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 1; }
  done
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] ||
    { echo "$0 needs debian-archive-keyring" >&2; exit 1; }
  [ "$(id -u)" -eq 0 ] || { echo "$0 needs root, for debootstrap and chroot" >&2; exit 1; }
  for key in "build prerequisites" run "test prerequisites" test; do
    marked "$key" >/dev/null
  done
  # However this script ends, unshare is killed with it, the namespace's
  # first process with unshare, and every other process of the namespace
  # with its first.
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
    -- "$0" --inside "$web" "$release" &
  trap 'exit 130' INT
  trap 'exit 143' TERM
  wait $!
  exit
fi

web=$2
release=$3
# Each long step runs in the background, so that a signal ends the step at
# once; the kernel then kills whatever the step left running.
trap 'exit 130' INT
trap 'exit 143' TERM
# shellcheck source=tools/package-source.sh
source tools/package-source.sh
mirror=$(package_source "$release")

# The list is taken before the tmpfs hides /mnt, in case the source is there:
# relative names still reach it through the current folder.
tracked=$(git -c core.quotePath=false ls-files)
[ -n "$tracked" ] || { echo "git lists no tracked file to copy into the root" >&2; exit 1; }
mount -t tmpfs -o size=6g,mode=0755 bare-debian /mnt
root=/mnt/root
log=/mnt/log
start=$SECONDS
echo "== debootstrap --variant=minbase $release $mirror"
bare_root "$release" "$root" "$log"
echo "$((SECONDS - start)) s"
mount -t proc proc "$root/proc"
mkdir "$root/root/map-data-tool"
tar -c --verbatim-files-from -T - <<<"$tracked" | tar -x -C "$root/root/map-data-tool"

# As many compilers and cases at once as CI gives a build and a suite, or
# as there are cores: CMake's and ctest's own settings, which a user's shell
# may hold too, so the README's lines are run as they are written.
build_jobs=${MAP_DATA_TOOL_BUILD_JOBS:-$(nproc)}
test_jobs=${MAP_DATA_TOOL_TEST_JOBS:-$(nproc)}

# Runs COMMAND (what the step WHAT is) in the root, input from INPUT, as a
# login shell of root on a new machine would, from the source's top folder,
# with nothing of this environment but how much may run at once; its
# output goes to the log, shown when it fails.
root_line() {
  local start=$SECONDS
  echo "== $1: $2"
  env -i HOME=/root CMAKE_BUILD_PARALLEL_LEVEL="$build_jobs" CTEST_PARALLEL_LEVEL="$test_jobs" \
    /usr/sbin/chroot "$root" /bin/bash -l -c "cd ~/map-data-tool && $2" \
    <"$3" >"$log" 2>&1 &
  wait $! || { tail -n 40 "$log" >&2; echo "$1 failed" >&2; exit 1; }
  echo "$((SECONDS - start)) s"
}

# Runs the README line KEY in the root, input from INPUT.
readme_line() {
  local command
  command=$(marked "$1")
  root_line "the README's $1 line" "$command" "$2"
}

# The tests' lines pass when every test passes.
all_passed() {
  grep -A 2 'tests passed' "$log"
  grep -q '^100% tests passed, 0 tests failed' "$log" || { cat "$log" >&2; exit 1; }
}

readme_line "build prerequisites" /dev/null
if [ "$web" = no ]; then
  printf '3\n' >/mnt/answers
  readme_line run /mnt/answers
  tail -n 2 "$log"
  grep -qF "We're through! Awesome." "$log" || { echo "the run command gave no farewell" >&2; exit 1; }
fi
readme_line "test prerequisites" /dev/null
if [ "$web" = no ]; then
  readme_line test /dev/null
  all_passed
else
  root_line "the web edition's prerequisites" \
    "apt-get install -y --no-install-recommends $WEB_PREREQUISITES" /dev/null
  root_line "the web edition's build" "cmake --preset web && cmake --build --preset web" /dev/null
  root_line "the web edition's tests that need no browser" \
    "cmake --preset web-tests && cmake --build --preset web-tests && ctest --preset web-tests -LE browser" \
    /dev/null
  all_passed
fi
echo "the root took $(df -m --output=used /mnt | tail -n 1 | tr -d ' ') MB of memory"
