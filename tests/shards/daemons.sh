# shellcheck shell=bash
# shellcheck disable=SC2154  # required is the caller's
# Sourced by the tests that start daemons of their own. Each daemon runs in the foreground as a
# child of the test, so its process id is known from the start and it is stopped by that id alone.
# The caller sets required to 1 when a missing command must fail the test instead of skipping it.

# The daemons live in the system's sbin folders, which a user's PATH may leave out.
PATH="$PATH:/usr/sbin:/sbin"

# ctest takes exit status 77 as a skip (SKIP_RETURN_CODE).
skip() {
  if [ "$required" = 1 ]; then echo "FAIL: $*" >&2; exit 1; fi
  echo "SKIP: $*"
  exit 77
}

require_root_and() {
  local missing=() command
  for command in "$@"; do
    command -v "$command" >/dev/null || missing+=("$command")
  done
  [ ${#missing[@]} -eq 0 ] || skip "not installed: ${missing[*]} (scripts/setup installs them)"
  [ "$(id -u)" -eq 0 ] || skip "the daemons run as root here; run the test as root"
}

# A TCP port that nothing on this machine has bound, chosen at random so that runs at the same time
# do not meet.
free_port() {
  local taken=" " local_address port attempt
  while read -r _ local_address _; do
    taken+="$((16#${local_address##*:})) "
  done < <(tail -q -n +2 /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  for attempt in $(seq 100); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    [[ $taken == *" $port "* ]] || { echo "$port"; return; }
  done
  echo "no free port after $attempt tries" >&2
  return 1
}

started=()

# Runs COMMAND... in the background with its output in LOG and keeps its process id.
start_daemon() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  started+=($!)
}

# A child that has exited stays a zombie until it is waited for: that counts as ended.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Stops the daemons this test started, the last first, by their process ids: politely, then
# after ten seconds for good.
stop_started() {
  local i pid tries
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill -TERM "$pid" 2>/dev/null || true
    for tries in $(seq 100); do
      running "$pid" || break
      sleep 0.1
    done
    [ "$tries" -lt 100 ] || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  started=()
}

# Retries COMMAND... ten times a second until it succeeds or SECONDS seconds have passed: counted
# by the clock, since under load a try can take longer than the pause between tries.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
