#!/usr/bin/env bash
# Tests that tools/release.sh refuses a tree with changes not committed
# before it builds anything, and goes on with --allow-dirty, and that
# tools/build-info.sh's BUILDINFO holds no path, time, user or host name and
# comes out the same from two clones. Each case runs the release.sh beside
# this script in a fresh clone, committed there, changed as the case says.
# A fresh clone has no browser test packages, so that a release that gets
# past the check stops at the tools it needs (it names them) without building.
# Usage: tools/release-test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Names what is wrong; the first time in a case, shows what the release
# printed.
fail() {
  if [ "$shown" != "$case" ] && [ "$case" != BUILDINFO ]; then
    printf 'FAILED: %s; tools/release.sh printed:\n  | %s\n' "$case" "${out//$'\n'/$'\n'  | }" >&2
  fi
  shown=$case
  echo "FAILED: $case: $1" >&2
  failures=$((failures + 1))
}
shown=

# A clone of this commit with the release scripts as they are here,
# committed at a fixed time, so that two clones have the same commit.
clone() {
  rm -rf "$scratch/clone"
  git clone --quiet "$top" "$scratch/clone"
  cp "$top/tools/release.sh" "$top/tools/build-info.sh" "$scratch/clone/tools/"
  git -C "$scratch/clone" add tools
  GIT_AUTHOR_DATE="@1700000000 +0000" GIT_COMMITTER_DATE="@1700000000 +0000" \
    git -C "$scratch/clone" -c user.name=test -c user.email=test@example.invalid commit --quiet --allow-empty -m "The release scripts under test"
}

# name | what is changed in the clone | the options | refused (with the
# line git status gives the change) or goes on
cases=(
  "clean tree|:|-|goes on"
  "a tracked file changed|echo more >>README.md|-|refused: M README.md"
  "a change staged|echo more >>README.md && git add README.md|-|refused:M  README.md"
  "a tracked file deleted|rm LICENSE|-|refused: D LICENSE"
  "a file neither tracked nor ignored|echo x >stray.txt|-|refused:?? stray.txt"
  "refused without the suites too|echo more >>README.md|--without-suites|refused: M README.md"
  "ignored files only|mkdir build dist && echo x >build/a && echo x >dist/b|-|goes on"
  "with --allow-dirty|echo more >>README.md && echo x >stray.txt|--allow-dirty|goes on"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case change options expected <<<"$row"
  clone
  (cd "$scratch/clone" && eval "$change")
  [ "$options" != - ] || options=
  # shellcheck disable=SC2086 # the options are words
  status=0 && out=$(cd "$scratch/clone" && tools/release.sh $options 2>&1) || status=$?
  if [ -e "$scratch/clone/build-release" ] || [ -e "$scratch/clone/build-web" ]; then
    fail "it began to build"
  fi
  case "$expected" in
    refused:*)
      line=${expected#refused:}
      [ "$status" = 1 ] || fail "it exited with $status, not 1"
      grep -qF "tools/release.sh: the tree has changes not committed" <<<"$out" ||
        fail "it did not say the tree has changes not committed"
      grep -qxF "  $line" <<<"$out" || fail "it did not name the change \"$line\""
      grep -qF -- "--allow-dirty" <<<"$out" || fail "it did not name --allow-dirty"
      ! grep -qF "tools/release.sh needs:" <<<"$out" || fail "it looked for its tools first"
      ;;
    "goes on")
      ! grep -qF "changes not committed" <<<"$out" || fail "it refused the tree"
      grep -qF "tools/release.sh needs:" <<<"$out" || fail "it did not go on to look for its tools"
      ;;
  esac
done

case="an unknown option"
clone
status=0 && out=$(cd "$scratch/clone" && tools/release.sh --allow-dirt 2>&1) || status=$?
[ "$status" = 2 ] || fail "it exited with $status, not 2"
[ "$out" = "usage: tools/release.sh [--without-suites] [--allow-dirty]" ] || fail "it did not show the usage"

# BUILDINFO from two clones in other folders, by another umask, time zone
# and locale, with the build's time, paths, user and host left out.
case="BUILDINFO"
clone
mv "$scratch/clone" "$scratch/first clone"
first=$(cd "$scratch/first clone" && SOURCE_DATE_EPOCH=1700000000 tools/build-info.sh 1.0.0)
clone
out=$(cd "$scratch/clone" && umask 077 && LC_ALL=C TZ=Asia/Tokyo \
  SOURCE_DATE_EPOCH=1700000000 tools/build-info.sh 1.0.0)
[ "$out" = "$first" ] || fail "two clones give two: $(diff <(echo "$first") <(echo "$out") || true)"
for word in "$scratch" "$top" "$HOME" "$(id -un)" "$(hostname)" "$(date -u +%Y-%m-%d)" \
  "$(date +%Y-%m-%d)" "$(date -u '+%b %e')"; do
  ! grep -qiwF -- "$word" <<<"$out" || fail "it holds \"$word\""
done
! grep -qE '[0-9]{1,2}:[0-9]{2}:[0-9]{2}' <<<"$out" || fail "it holds a time of day"
grep -qxF "source: git commit $(git -C "$scratch/clone" rev-parse HEAD)" <<<"$out" ||
  fail "it does not name the commit"
grep -qxF "SOURCE_DATE_EPOCH: 1700000000 (every time stamp in the downloads)" <<<"$out" ||
  fail "it does not give SOURCE_DATE_EPOCH"
# Each compiler, with its package and the package's version.
for what in "c++ (Linux x86-64)" "aarch64-linux-gnu-g++ (Linux ARM)" \
  "x86_64-w64-mingw32-g++ (Windows 64-bit)" "i686-w64-mingw32-g++ (Windows 32-bit)" \
  "clang++ (web)" "wasm-opt (web)" "cpack (packs the .deb, .tar.gz and .zip)"; do
  line=$(grep -F -- "  $what " <<<"$out" | head -n 1) || true
  [[ "${line#"  $what"}" =~ ^\ +[a-z0-9][a-z0-9.+:-]*\ [0-9] ]] ||
    fail "it does not give $what with its package and version"
done
echo more >>"$scratch/clone/README.md"
out=$(cd "$scratch/clone" && tools/build-info.sh 1.0.0+dirty)
grep -qxF "   M README.md" <<<"$out" || fail "it does not name the change not committed"

[ $failures = 0 ] || { echo "tools/release-test.sh: $failures failed" >&2; exit 1; }
echo "tools/release-test.sh: every case passed"
