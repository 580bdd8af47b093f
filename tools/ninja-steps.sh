# Steps run side by side by ninja, for .ci/run and tools/release.sh. The
# script that sources this declares its steps in a function declare_steps:
#   step NAME [AFTER...] -- COMMAND [ARG...]        a step, once those AFTER passed
#   build_step NAME [AFTER...] -- COMMAND [ARG...]  the same, in the builds' pool
# and calls
#   steps_ninja LOGS SCRIPT DEPTH  writes LOGS/build.ninja, where ninja runs
#                                  each step as SCRIPT --step NAME, DEPTH
#                                  builds at once; ninja starts those ready
#                                  in the order declared
#   steps_one LOGS NAME            runs step NAME (as SCRIPT --step NAME):
#                                  its output to LOGS/NAME.log; where it
#                                  fails, the end of that, and its name in
#                                  LOGS/failed
#   steps_run LOGS LOAD            runs ninja, which starts no step while
#                                  the load is LOAD or more, nor any once
#                                  one failed; then the times of those that
#                                  passed, from ninja's log
# shellcheck shell=bash

step() { steps_add - "$@"; }
build_step() { steps_add builds "$@"; }
# Writes a step's lines for ninja, or notes its command when it is the one
# to run.
steps_add() {
  local pool=$1 name=$2 after=()
  shift 2
  while [ "$1" != -- ]; do after+=("$steps_logs/$1.passed") && shift; done
  shift
  if [ -z "$steps_running" ]; then
    echo "build $steps_logs/$name.passed: step${after[*]:+ | ${after[*]}}"
    echo "  name = $name"
    [ "$pool" = - ] || echo "  pool = $pool"
  elif [ "$name" = "$steps_running" ]; then
    steps_command=("$@")
  fi
}

steps_ninja() {
  steps_logs=$1 steps_running=
  mkdir -p "$steps_logs"
  {
    echo "builddir = $steps_logs"
    echo "rule step"
    echo "  command = bash $2 --step \$name"
    echo "  description = \$name"
    echo "pool builds"
    echo "  depth = $3"
    declare_steps
  } >"$steps_logs/build.ninja"
}

steps_one() {
  steps_logs=$1 steps_running=$2 steps_command=()
  local name=$2 status=0
  declare_steps
  [ ${#steps_command[@]} -gt 0 ] || { echo "no step $name" >&2; return 2; }
  # In the background, so that set -e holds in the step.
  ("${steps_command[@]}") </dev/null >"$steps_logs/$name.log" 2>&1 &
  wait $! || status=$?
  if [ "$status" = 0 ]; then
    touch "$steps_logs/$name.passed"
    return 0
  fi
  echo "$name" >>"$steps_logs/failed"
  echo "== $name FAILED (status $status); the end of $(realpath "$steps_logs/$name.log"):"
  tail -n 40 "$steps_logs/$name.log" | sed 's/^/    /'
  return 1
}

steps_run() {
  local logs=$1 load=$2 ninja status=0 callers
  NINJA_STATUS='== [%f/%t, %e s] ' ninja -f "$logs/build.ninja" -j 100 -l "$load" &
  ninja=$!
  # A TERM has ninja stop its steps first.
  callers=$(trap -p TERM)
  trap 'kill -TERM $ninja; wait $ninja; exit 143' TERM
  wait $ninja || status=$?
  eval "${callers:-trap - TERM}"
  echo "== The steps that passed (m:ss):"
  printf '  %-24s %7s %7s\n' step started took
  # ninja's log: each start and end, in ms from its start.
  awk -F '\t' -v logs="$logs/" '
    function clock(ms) { return sprintf("%d:%02d", ms / 60000, (ms / 1000) % 60) }
    /^#/ { next }
    { name = substr($4, length(logs) + 1); sub(/\.passed$/, "", name)
      printf "%d\t  %-24s %7s %7s\n", $1, name, clock($1), clock($2 - $1)
      if ($2 > end) end = $2 }
    END { printf "%d\t  %-24s %7s %7s\n", 1e12, "all", "", clock(end) }' "$logs/.ninja_log" |
    sort -n | cut -f 2
  [ "$status" = 0 ] && return 0
  if [ -f "$logs/failed" ]; then
    echo "== Failed: $(paste -sd ' ' "$logs/failed"); no step started after it" >&2
  else
    echo "== ninja stopped (status $status) before any step failed" >&2
  fi
  return 1
}
