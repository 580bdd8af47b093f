#!/usr/bin/env bash
# Runs COMMAND in a PID namespace of its own, with a new temporary folder as
# its TMPDIR, so that nothing of it outlives it, however it ends (passed,
# failed, Ctrl-C, kill): once the namespace's first process (COMMAND) has
# gone, the kernel has ended every other, however far it wandered (a
# session of its own, env -i, a daemon), and only then is the folder
# removed. If this script is killed outright, COMMAND is too (unshare's
# --kill-child), and with it the namespace, though the folder stays.
# Root gets the namespace as it is; another user in a user namespace of its
# own, as root there (AS root) or as themselves (AS self), where the system
# allows those; elsewhere COMMAND runs all the same, and this says what it
# cannot promise.
# Used by .ci/run and tools/release.sh.
# Usage: tools/in-namespace.sh NAME root|self COMMAND [ARG...]   (the folder: /tmp/NAME.XXXXXX)
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 NAME root|self COMMAND [ARG...]" >&2; exit 2; }
name=$1
as=$2
shift 2
namespace=(unshare --pid --fork --kill-child --mount-proc)
if [ "$(id -u)" != 0 ]; then
  if [ "$as" = root ]; then namespace+=(--map-root-user); else namespace+=(--map-current-user); fi
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "$name: no PID namespace to be had: what it leaves running may outlive it" >&2
    namespace=()
  fi
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
# Everyone's, as /tmp is: CI's second release runs as nobody.
chmod 1777 "$folder"
TMPDIR=$folder setpriv --pdeathsig KILL "${namespace[@]}" -- "$@" &
inner=$!

# Tells COMMAND to end (TERM), and ends it (KILL) if it has not within ten
# seconds; in the namespace, COMMAND is its first process, unshare's child:
# unshare itself holds INT and TERM back.
# shellcheck disable=SC2317 # run by the traps below
stop() {
  trap '' INT TERM HUP
  local command=$inner try
  if [ ${#namespace[@]} -gt 0 ]; then
    command=$(cat "/proc/$inner/task/$inner/children" 2>/dev/null) || true
  fi
  if [ -n "$command" ]; then
    kill -TERM "$command" 2>/dev/null || true
    for try in $(seq 20); do
      kill -0 "$command" 2>/dev/null || break
      [ "$try" -lt 20 ] && sleep 0.5 || kill -KILL "$command" 2>/dev/null || true
    done
  fi
  wait "$inner" || true
  rm -rf "$folder"
  echo "$name: stopped; nothing of it is left running" >&2
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
status=0
wait "$inner" || status=$?
rm -rf "$folder"
exit "$status"
