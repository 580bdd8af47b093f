#!/usr/bin/env bash
# The linters, over the tracked files: formatting (clang-format), shellcheck
# (every shell script, with what it sources), javascript (eslint and
# prettier, with the packages of tests/browser/node_modules: npm ci there
# first). Run by .ci/run and by `cmake --workflow --preset check`.
# Usage: tools/lint.sh formatting|shellcheck|javascript
set -euo pipefail
cd "$(dirname "$0")/.."

# The tracked files matching the patterns; none is an error, since a check
# given no file passes without checking anything.
tracked() {
  local listed
  listed=$(git -c core.quotePath=false ls-files "$@")
  [ -n "$listed" ] || { echo "no tracked file matches $*" >&2; return 1; }
  mapfile -t files <<<"$listed"
}

case "${1:-}" in
  formatting)
    tracked '*.cpp' '*.h'
    clang-format --dry-run -Werror "${files[@]}"
    ;;
  shellcheck)
    tracked .ci/run 'tools/*.sh' 'tests/*.sh'
    shellcheck -x "${files[@]}"
    ;;
  javascript)
    js=tests/browser/node_modules/.bin
    [ -x "$js/eslint" ] || { echo "$0: no eslint; run (cd tests/browser && npm ci) first" >&2; exit 1; }
    "$js/eslint" -c tests/browser/eslint.config.mjs web tests/browser tests/web
    "$js/prettier" --config tests/browser/prettier.config.mjs --check 'web/*.js' 'web/*.css' \
      'tests/browser/*.mjs' 'tests/browser/cases/*.mjs' 'tests/web/*.mjs'
    ;;
  *)
    echo "usage: $0 formatting|shellcheck|javascript" >&2
    exit 2
    ;;
esac
