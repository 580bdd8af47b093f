# Runs named steps side by side, each once the steps it waits for have
# passed; sourced by .ci/run and tools/release.sh.
#   step NAME [AFTER...] -- COMMAND [ARG...]   declares a step
#   run_steps LOGS                             runs them all
# Each step's output goes to LOGS/NAME.log; its time is printed as it ends,
# and a table of every step's time once all have, with the processor time
# its processes took (those it waited for: a daemon's is not counted). The
# first step to fail is named with the last lines of its log, and the
# others are stopped: each runs in a process group of its own, and whatever
# it started carries a mark in its environment, so that what left the group
# (a session of its own, a daemon) is found and stopped too. What left the
# environment as well is stopped by tools/reaper.cpp, which .ci/run and
# tools/release.sh run under.
# A name declared twice, a step waited for but not declared, and steps that
# wait for each other in a cycle fail before any step runs.
# The caller's INT, TERM and EXIT traps are back once run_steps returns; if
# the shell exits meanwhile, its EXIT trap runs after the steps are stopped.
# Tested by tools/steps-test.sh.
# shellcheck shell=bash

step_names=()
declare -A step_after=() step_command=() step_state=() step_pid=() step_start=() step_took=()

step() {
  local name=$1 after=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    after+=("$1")
    shift
  done
  [ $# -gt 1 ] || { echo "step $name: no command after --" >&2; return 2; }
  shift
  [ -z "${step_state[$name]:-}" ] || { echo "step $name is declared twice" >&2; return 2; }
  step_names+=("$name")
  step_after[$name]="${after[*]}"
  step_command[$name]=$(printf '%q ' "$@")
  step_state[$name]=waiting
}

# The processes that carry this run's mark, one pid a line.
steps_marked() {
  grep -lzE "^MAP_DATA_TOOL_STEPS=.* $steps_mark( |\$)" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|^/proc/||; s|/environ$||' || true
}

# Stops every step still running, and whatever they started.
stop_steps() {
  local name pids round
  for name in "${step_names[@]}"; do
    [ "${step_state[$name]}" != running ] || kill -TERM -- "-${step_pid[$name]}" 2>/dev/null || true
  done
  for round in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(steps_marked)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086 # one pid a word
    if [ "$round" -lt 10 ]; then kill -TERM $pids 2>/dev/null; else kill -KILL $pids 2>/dev/null; fi
    sleep 0.5
  done
  for name in "${step_names[@]}"; do
    if [ "${step_state[$name]}" = running ]; then
      kill -KILL -- "-${step_pid[$name]}" 2>/dev/null || true
      wait "${step_pid[$name]}" 2>/dev/null || true
      step_state[$name]=stopped
      step_took[$name]=$((SECONDS - step_start[$name]))
    fi
  done
}

# Seconds as minutes and seconds.
steps_clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# The processor time, in seconds, that step NAME's processes took, from the
# times its shell wrote as it ended; - for a step that never ran.
steps_processor() {
  local user system
  # The second line: the children's user and system times, as 1m2.345s.
  # (A bare return in a trap's function gives the status from before the
  # trap, which set -e would take for a failure.)
  { read -r _ && read -r user system; } 2>/dev/null <"$steps_logs/.$1.times" || { echo -; return 0; }
  awk -v user="$user" -v kernel="$system" 'function seconds(t) { split(t, part, /[ms]/); return part[1] * 60 + part[2] }
    BEGIN { printf "%d", seconds(user) + seconds(kernel) + 0.5 }'
}

steps_table() {
  local name processor total=0
  echo "== Steps: $(steps_clock $((SECONDS - steps_began))) in all"
  printf '  %-28s %7s %7s %7s  %s\n' step started took cpu ""
  for name in "${step_names[@]}"; do
    processor=$(steps_processor "$name")
    [ "$processor" = - ] || { total=$((total + processor)) && processor=$(steps_clock "$processor"); }
    if [ -n "${step_start[$name]:-}" ]; then
      printf '  %-28s %7s %7s %7s  %s\n' "$name" "$(steps_clock $((step_start[$name] - steps_began)))" \
        "$(steps_clock "${step_took[$name]}")" "$processor" "${step_state[$name]}"
    else
      printf '  %-28s %7s %7s %7s  %s\n' "$name" - - - "${step_state[$name]}"
    fi
  done
  echo "  The steps' processes took $(steps_clock "$total") of processor time."
}

# Fails, saying why, where a step waits for one not declared or, through
# others, for itself: either would keep it from ever starting.
steps_check() {
  local name
  declare -gA steps_seen=()
  for name in "${step_names[@]}"; do
    steps_visit "$name" " " || return 2
  done
}

# Visits NAME's steps to wait for, depth first; PATH holds the steps that
# led to it, blank-separated.
steps_visit() {
  local name=$1 path=$2 dependency cycle
  case "${steps_seen[$name]:-}" in
    visited) return 0 ;;
    on-path)
      cycle="${path#* "$name" }"
      echo "step $name waits for itself: $name -> ${cycle// / -> }$name" >&2
      return 1
      ;;
  esac
  steps_seen[$name]=on-path
  for dependency in ${step_after[$name]}; do
    [ -n "${step_state[$dependency]:-}" ] || { echo "step $name waits for no step $dependency" >&2; return 1; }
    steps_visit "$dependency" "$path$name " || return 1
  done
  steps_seen[$name]=visited
}

# Starts every waiting step whose steps to wait for have all passed.
start_ready_steps() {
  local name dependency ready number=0
  for name in "${step_names[@]}"; do
    number=$((number + 1))
    [ "${step_state[$name]}" = waiting ] || continue
    ready=1
    for dependency in ${step_after[$name]}; do
      [ "${step_state[$dependency]}" = passed ] || ready=0
    done
    [ $ready = 1 ] || continue
    # Job control on: the step's subshell leads a process group of its own.
    set -m
    (
      export MAP_DATA_TOOL_STEPS="${MAP_DATA_TOOL_STEPS:-} $steps_mark"
      # shellcheck disable=SC2030 # for the step's processes, not for here
      export MAP_DATA_TOOL_STEP_NUMBER=$number
      # shellcheck disable=SC2064 # the step's name, now
      trap "times >$(printf %q "$steps_logs/.$name.times")" EXIT
      eval "${step_command[$name]}"
    ) </dev/null >"$steps_logs/$name.log" 2>&1 &
    step_pid[$name]=$!
    set +m
    step_state[$name]=running
    step_start[$name]=$SECONDS
  done
}

run_steps() {
  steps_check || return 2
  mkdir -p "$1"
  # A full path, so that a failure names the log wherever it is read.
  steps_logs=$(cd "$1" && pwd)
  rm -f "$steps_logs"/.*.times
  steps_mark=step$$x$RANDOM$RANDOM
  steps_began=$SECONDS
  # The caller's traps come back once the steps are over; its EXIT trap
  # still runs, after the steps are stopped, if the shell exits meanwhile.
  local callers_traps callers_exit
  callers_traps=$(trap -p INT TERM EXIT)
  callers_exit=$(trap -p EXIT)
  eval "set -- ${callers_exit:-trap -- '' EXIT}"
  steps_callers_exit=$3
  restore_traps() { trap - INT TERM EXIT && eval "$callers_traps"; }
  # A second signal while the steps are being stopped is not taken for
  # another stop.
  trap 'trap "" INT TERM; stop_steps; steps_table >&2; exit 130' INT
  trap 'trap "" INT TERM; stop_steps; steps_table >&2; exit 143' TERM
  trap 'stop_steps; eval "$steps_callers_exit"' EXIT
  local name running finished status strays
  while :; do
    start_ready_steps
    running=()
    for name in "${step_names[@]}"; do
      [ "${step_state[$name]}" != running ] || running+=("${step_pid[$name]}")
    done
    [ ${#running[@]} -gt 0 ] || break
    finished=
    if wait -n -p finished "${running[@]}"; then status=0; else status=$?; fi
    [ -n "$finished" ] || continue
    for name in "${step_names[@]}"; do
      [ "${step_state[$name]}" != running ] || [ "${step_pid[$name]}" != "$finished" ] || break
    done
    step_took[$name]=$((SECONDS - step_start[$name]))
    if [ "$status" = 0 ]; then
      step_state[$name]=passed
      echo "== $name passed in $(steps_clock "${step_took[$name]}")"
    else
      step_state[$name]="FAILED (status $status)"
      {
        echo "== $name FAILED (status $status) after $(steps_clock "${step_took[$name]}"); the end of $steps_logs/$name.log:"
        tail -n 40 "$steps_logs/$name.log" | sed 's/^/    /'
      } >&2
      stop_steps
      steps_table >&2
      echo "== step $name failed; the others were stopped" >&2
      restore_traps
      return 1
    fi
  done
  restore_traps
  strays=$(steps_marked)
  if [ -n "$strays" ]; then
    echo "== Left running by the steps, now stopped:"
    ps -o pid=,args= -p "$(paste -sd, <<<"$strays")" || true
    stop_steps
  fi
  steps_table
}

# Runs a command holding one of the slots in the folder that
# MAP_DATA_TOOL_BUILD_SLOTS names (a lock file each), so that the builds of
# all the steps, in this script and in the ones it runs, start no more
# compilers together than the machine has memory for; without it, at once.
# Where builds wait, the one of the step declared first goes first: each
# waiting build notes itself in the queue folder beside the slots' (SLOTS.queue),
# named by its step's number, and only as many of the first that still run
# as there are slots try for one. The command is a program or a function of one && chain: set -e
# does not reach into it here.
in_build_slot() {
  local slot status=0
  if [ -z "${MAP_DATA_TOOL_BUILD_SLOTS:-}" ]; then
    "$@"
    return
  fi
  local queue=$MAP_DATA_TOOL_BUILD_SLOTS.queue waiting ahead mine pool_slots
  pool_slots=("$MAP_DATA_TOOL_BUILD_SLOTS"/*)
  [ -d "$queue" ] || mkdir -m 1777 "$queue" 2>/dev/null || [ -d "$queue" ]
  # shellcheck disable=SC2031 # set for the step this runs in
  mine=$queue/$(printf %04d "${MAP_DATA_TOOL_STEP_NUMBER:-9999}").$BASHPID
  : >"$mine"
  # A moment for the builds of the steps started with this one to note
  # themselves too, so that the first declared goes first from the start.
  sleep 1
  while :; do
    # The waiting builds ahead of this one; one whose build has gone
    # (stopped while it waited) is passed over.
    ahead=0
    for waiting in "$queue"/*; do
      [ "$waiting" != "$mine" ] || break
      if kill -0 "${waiting##*.}" 2>/dev/null; then
        ahead=$((ahead + 1))
      else
        rm -f "$waiting" 2>/dev/null || true
      fi
    done
    # As many of the first as there are slots try for one.
    if [ "$ahead" -lt ${#pool_slots[@]} ]; then
      for slot in "${pool_slots[@]}"; do
        exec 9<"$slot"
        if flock -n 9; then
          rm -f "$mine"
          "$@" || status=$?
          exec 9<&-
          return "$status"
        fi
        exec 9<&-
      done
    fi
    sleep 0.5
  done
}
