#!/usr/bin/env bash
# Tests tools/steps.sh and tools/reaper.cpp as .ci/run and tools/release.sh
# use them: each case writes a script that declares a few steps and runs
# them, runs it, and checks its status, what it printed, which steps ran and
# that nothing it started is left running; and the build slots. The steps' long processes are
# named by a word of this run's own, so that they are found however they
# left their group or environment.
# Usage: tools/steps-test.sh
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
word=steps-test-$$
failures=0
g++ -std=c++17 -O2 -Wall -Wextra -o "$scratch/reaper" "$top/tools/reaper.cpp"

# Names what is wrong; the first time in a case, shows what it printed.
fail() {
  if [ "$shown" != "$case" ]; then
    printf 'FAILED: %s; it printed:\n  | %s\n' "$case" "${out//$'\n'/$'\n'  | }" >&2
    shown=$case
  fi
  echo "FAILED: $case: $*" >&2
  failures=$((failures + 1))
}
shown=

# The command line of a long sleeper named NAME, for a step to start.
sleeper() { printf "bash -c 'exec -a %q sleep 300'" "$word-$1"; }

# A loop that waits until the sleeper NAME runs as itself, so that what is
# found running names it, however slowly a busy machine starts it.
until_running() { printf "until pgrep -fx '%s 300' >/dev/null; do sleep 0.1; done" "$word-$1"; }

# The processes this run's sleepers are, "PID NAME" a line.
sleepers() { pgrep -af -- "$word-" || true; }

# Writes the case's script: STEPS (declarations) with steps.sh sourced and
# an EXIT trap of the caller's, then run_steps, then the caller's INT trap.
write_case() {
  case=$1
  folder=$scratch/$case
  mkdir "$folder"
  cat >"$folder/run.sh" <<EOF
set -euo pipefail
cd $(printf %q "$folder")
source $(printf %q "$top/tools/steps.sh")
trap "echo \"the caller's INT trap\"" INT
trap "echo \"the caller's EXIT trap ran\"" EXIT
$2
run_steps logs
trap -p INT
EOF
}

# Runs the case's script to its end (WRAPPER... before bash, if given);
# sets status and out.
run_case() {
  status=0
  out=$(timeout 120 "$@" bash "$folder/run.sh" 2>&1) || status=$?
}

expect_status() { [ "$status" = "$1" ] || fail "exit status $status where it should be $1"; }
expect_line() { grep -qxE -- "$1" <<<"$out" || fail "no line matching /$1/"; }
expect_no_line() { ! grep -qxE -- "$1" <<<"$out" || fail "a line matching /$1/"; }
expect_ran() { [ -f "$folder/ran-$1" ] || fail "step $1 never ran"; }
expect_not_ran() { [ ! -f "$folder/ran-$1" ] || fail "step $1 ran"; }

# Nothing of the case still runs; what does is named, then stopped.
expect_nothing_left() {
  local left pids
  left=$(sleepers)
  [ -z "$left" ] || {
    fail "left running: $left"
    mapfile -t pids < <(cut -d ' ' -f 1 <<<"$left")
    kill -KILL "${pids[@]}" 2>/dev/null || true
  }
}

# A step that fails: named with the end of its log, the others stopped, the
# ones waiting for it never started, the caller's EXIT trap run.
write_case fails "
step slow -- $(sleeper slow)
step fails -- bash -c 'for i in {1..50}; do echo line\$i; done; sleep 1; exit 3'
step after fails -- touch ran-after"
run_case
expect_status 1
expect_line "== fails FAILED \(status 3\) after 0:0[0-9]; the end of $folder/logs/fails.log:"
expect_line "    line50"
expect_line "    line11"
expect_no_line "    line10"
expect_line "  slow +0:0[0-9] +0:[0-9]+ +0:[0-9]+  stopped"
expect_line "  after +- +- +-  waiting"
expect_line "== step fails failed; the others were stopped"
expect_line "the caller's EXIT trap ran"
expect_not_ran after
expect_nothing_left

# Stopped by a signal, with or without the reaper: the steps stopped, the
# table shown, the caller's EXIT trap run, the reaper's folder removed.
for stop in TERM:143:plain INT:130:plain TERM:143:reaper; do
  IFS=: read -r signal expected how <<<"$stop"
  write_case "stopped-by-$signal-$how" "
step slow -- $(sleeper "slow-$signal-$how")
step after slow -- touch ran-after"
  wrapper=()
  [ "$how" = plain ] || { mkdir "$folder/reaped" && wrapper=("$scratch/reaper" "$folder/reaped"); }
  # Job control: a job in the background takes INT, which it would ignore.
  # Where this suite itself was started in the background of a shell
  # without job control, it ignores INT, and so would everything it starts:
  # the case's shell gets INT back as it was meant to be.
  set -m
  "${wrapper[@]}" env --default-signal=INT bash "$folder/run.sh" >"$folder/out" 2>&1 &
  runner=$!
  set +m
  for ((tries = 0; tries < 600; tries++)); do
    [ -z "$(sleepers)" ] || break
    sleep 0.1
  done
  status=0
  kill "-$signal" "$runner"
  wait "$runner" || status=$?
  out=$(cat "$folder/out")
  expect_status "$expected"
  expect_line "  slow +0:0[0-9] +0:[0-9]+ +0:[0-9]+  stopped"
  # The whole table, also where a step never ran.
  expect_line "  after +- +- +-  waiting"
  expect_line "  The steps' processes took 0:[0-9]+ of processor time."
  expect_line "the caller's EXIT trap ran"
  expect_not_ran after
  [ ! -e "$folder/reaped" ] || fail "the reaper left its folder $folder/reaped"
  expect_nothing_left
done

# A step's strays: one that left its process group keeps the mark in its
# environment and is stopped once the steps are over; one that left its
# environment too is stopped by the reaper when the run ends, passed or
# failed, and is named.
write_case stray-in-a-session "
step strays -- bash -c \"setsid -f $(sleeper stray); $(until_running stray)\""
run_case
expect_status 0
expect_line "== Left running by the steps, now stopped:"
expect_line " *[0-9]+ $word-stray 300"
expect_nothing_left
for ending in passed:0 failed:1; do
  write_case "stray-with-no-environment-$ending" "
step daemon -- bash -c \"env -i setsid $(sleeper daemon) </dev/null >/dev/null 2>&1 & $(until_running daemon)\"
step ends -- bash -c 'sleep 1; exit ${ending#*:}'"
  mkdir "$folder/reaped"
  run_case "$scratch/reaper" "$folder/reaped"
  expect_status "${ending#*:}"
  expect_line "== reaper: left running when the run ended, now stopped:"
  expect_line " *[0-9]+ $word-daemon 300 "
  [ ! -e "$folder/reaped" ] || fail "the reaper left its folder $folder/reaped"
  expect_nothing_left
done

# Steps that can never start are found before any step runs.
while IFS='|' read -r name steps said; do
  write_case "$name" "$steps
step other -- touch ran-other"
  run_case
  expect_status 2
  expect_line "$said"
  expect_not_ran other
  expect_not_ran a
done <<'CASES'
cycle|step a b -- touch ran-a; step b c -- true; step c b -- true|step b waits for itself: b -> c -> b
itself|step a a -- touch ran-a|step a waits for itself: a -> a
twice|step a -- touch ran-a; step a -- true|step a is declared twice
unknown|step a nowhere -- touch ran-a|step a waits for no step nowhere
CASES

# The table of times: each step's start after those it waits for, the
# caller's traps back once the steps are over.
write_case table "
step one -- sleep 1
step two one -- sleep 1
step three -- true
step busy -- python3 -c 'import time
while time.process_time() < 1.2: pass'"
run_case
expect_status 0
# The times as a busy machine may give them: the clock counts whole seconds.
expect_line "== one passed in 0:0[1-9]"
expect_line "== Steps: 0:[0-9]+ in all"
expect_line "  step +started +took +cpu  "
expect_line "  one +0:0[0-9] +0:0[1-9] +0:00  passed"
expect_line "  two +0:[0-9]+ +0:0[1-9] +0:00  passed"
expect_line "  three +0:0[0-9] +0:0[0-9] +0:00  passed"
# A busy loop's 1.2 s of processor time, however long it takes to get them.
expect_line "  busy +0:0[0-9] +[0-9]+:[0-9]+ +0:0[12]  passed"
expect_line "  The steps' processes took 0:0[12] of processor time."
expect_line "trap -- 'echo \"the caller'\\\\''s INT trap\"' SIGINT"
expect_line "the caller's EXIT trap ran"
# Seconds after the start of the steps: step two's start, step one's end.
started_two=$(awk '$1 == "two" { split($2, t, ":"); print t[1] * 60 + t[2] }' <<<"$out")
ended_one=$(awk '$1 == "one" { split($2, s, ":"); split($3, t, ":"); print s[1] * 60 + s[2] + t[1] * 60 + t[2] }' <<<"$out")
[ "${started_two:-0}" -ge "${ended_one:-1}" ] || fail "step two started before step one had ended"

# Builds in slots: two slots, three builds, each holding its slot long
# enough that a slow start still overlaps; never more than two at once,
# and every build had its turn.
write_case slots "
mkdir slots && : >slots/1 && : >slots/2
export MAP_DATA_TOOL_BUILD_SLOTS=\$PWD/slots
build() { echo \"+ \$1\" >>held && sleep 3 && echo \"- \$1\" >>held; }
step one -- in_build_slot build one
step two -- in_build_slot build two
step three -- in_build_slot build three"
run_case
expect_status 0
most=$(awk '/^\+/ { held++; if (held > most) most = held } /^-/ { held-- } END { print most }' "$folder/held")
[ "$most" = 2 ] || fail "$most builds held a slot at once, of two slots: $(tr '\n' ' ' <"$folder/held")"
[ "$(grep -c '^- ' "$folder/held")" = 3 ] || fail "not every build ended: $(tr '\n' ' ' <"$folder/held")"

# Builds waiting for a slot take it in the order their steps are declared,
# whatever the order they began to wait in. The first holds the slot until
# the other three wait in the queue, however slowly they get there.
write_case slot-order "
mkdir slots && : >slots/1
export MAP_DATA_TOOL_BUILD_SLOTS=\$PWD/slots
queued() { [ \"\$(ls -A slots.queue | wc -l)\" -ge \$1 ]; }
build() { echo \"\$1\" >>order && until queued \$2; do sleep 0.1; done; }
late() { sleep \$1 && in_build_slot build \$2 0; }
step first -- in_build_slot build first 3
step second -- late 1.2 second
step third -- late 0.8 third
step fourth -- late 0.4 fourth"
run_case
expect_status 0
order=$(tr '\n' ' ' <"$folder/order")
[ "$order" = "first second third fourth " ] || fail "the builds held the slot in the order: $order"

if [ "$failures" -gt 0 ]; then
  echo "tools/steps-test.sh: $failures failed" >&2
  exit 1
fi
echo "tools/steps-test.sh: every case passed"
