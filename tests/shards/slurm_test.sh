#!/usr/bin/env bash
# photocap-shards --slurm on a private single-node Slurm cluster that the test starts in a
# temporary folder: munged with a key of its own, slurmctld and slurmd on free ports with their own
# configuration, state and spool, and no accounting, so the task logs alone tell how tasks ended.
# Three shards, one of which holds a photo without EXIF: the good ones are gathered, the stopped
# one is named with its failure line; once the bad photo is gone, --resume-failed submits that
# shard alone. The test stops exactly the daemons it started, also when it fails.
#
#   slurm_test.sh SHARDS_SCRIPT PHOTOCAP MAKE_DEMO_PHOTOS FONT [REQUIRED]
set -euo pipefail

script=$1 photocap=$2 make_demo_photos=$3 font=$4 required=${5:-0}
here=$(dirname "$0")
# shellcheck source=tests/shards/daemons.sh
. "$here/daemons.sh"
require_root_and munged mungekey slurmctld slurmd sbatch squeue sinfo scancel

tmp=$(mktemp -d)
cluster="$tmp/cluster"
export SLURM_CONF="$cluster/slurm.conf"

# Jobs are cancelled before the daemons stop, so that no slurmstepd outlives slurmd. What still
# carries this cluster's SLURM_CONF once the daemons' helpers (slurmscriptd, the last slurmstepd)
# have had a few seconds to end was left behind by it, and fails the test.
stop_cluster() {
  if [ ${#started[@]} -gt 0 ] && squeue -h >/dev/null 2>&1; then
    squeue -h -o %A | xargs -r scancel 2>/dev/null || true
    wait_until 15 queue_empty || true
  fi
  stop_started
  wait_until 10 no_cluster_processes && return 0
  local pid named=""
  for pid in $(cluster_processes); do
    named+=" $pid ($(cat "/proc/$pid/comm" 2>/dev/null))"
    kill -KILL "$pid" 2>/dev/null || true
  done
  echo "FAIL: processes of the private cluster were left running:$named" >&2
  return 1
}
# Read without a process per file, so that a look over every process takes a moment also under load.
cluster_processes() {
  local environ pid variables variable
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; then continue; fi
    mapfile -d '' -t variables 2>/dev/null <"$environ" || continue
    for variable in "${variables[@]}"; do
      [ "$variable" != "SLURM_CONF=$SLURM_CONF" ] || { echo "$pid"; break; }
    done
  done
}
no_cluster_processes() { [ -z "$(cluster_processes)" ]; }
queue_empty() { [ -z "$(squeue -h -o %A)" ]; }
trap 'status=$?; stop_cluster || status=1; rm -rf "$tmp"; exit $status' EXIT

export TZ=UTC
# shellcheck source=tests/shards/fixture.sh
. "$here/fixture.sh"

# ---- the private cluster ----

start_cluster() {
  mkdir -p "$cluster/state" "$cluster/spool" "$cluster/log"
  mungekey --create --keyfile="$cluster/munge.key"
  # --force: munged refuses, without it, to run as root and with its files in a shared /tmp.
  start_daemon "$cluster/log/munged.out" munged --foreground --force --key-file="$cluster/munge.key" \
    --socket="$cluster/munge.socket" --pid-file="$cluster/munged.pid" \
    --log-file="$cluster/log/munged.log" --seed-file="$cluster/munge.seed"
  wait_until 10 test -S "$cluster/munge.socket" || fail "munged did not start: $(cat "$cluster/log/munged.out")"

  local host ctld_port slurmd_port memory_mib
  host=$(hostname -s)
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(free_port); done
  memory_mib=$(($(sed -n 's/^MemTotal: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024))
  cat >"$SLURM_CONF" <<EOF
ClusterName=photocap-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory_mib State=UNKNOWN
PartitionName=photocap Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  start_daemon "$cluster/log/slurmctld.out" slurmctld -D
  start_daemon "$cluster/log/slurmd.out" slurmd -D
  wait_until 30 node_idle || fail "the private cluster did not come up: $(tail -n 20 "$cluster"/log/*)"
}
node_idle() { [ "$(sinfo -h -N -o %t)" = idle ]; }

# ---- the runs ----

start_cluster
make_fixture "$make_demo_photos" "$photocap" "$font"
shards() { "$script" --slurm -n 3 --cpus 2 --photocap "$photocap" --font "$font" "$@"; }

# Submitted and waited for, redirected: the summary, and no progress on standard error.
status=0
shards "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/first.txt" 2>"$tmp/first.err" || status=$?
[ "$status" -eq 1 ] || fail "first run: exit status $status, not 1: $(cat "$tmp/first.txt" "$tmp/first.err")"
[ ! -s "$tmp/first.err" ] || fail "the redirected run wrote to standard error: $(cat "$tmp/first.err")"
grep -Eqx 'photocap-shards: photocap peaked at [0-9]+ MiB on [ABC]_DSC_0412.JPG, the largest photo: [0-9]+M a task \(--mem to choose\)' \
  "$tmp/first.txt" || fail "the memory a task asks for is not measured: $(cat "$tmp/first.txt")"
grep -Eqx 'photocap-shards: job [0-9]+ submitted to Slurm: array tasks 1-3, 2 cpus and [0-9]+M each' "$tmp/first.txt" ||
  fail "the job array is not submitted as three tasks: $(cat "$tmp/first.txt")"
expect_first_summary "$tmp/first.txt"
expect_gathered "$tmp/out" "${first_good[@]}"

# Resumed without waiting, then gathered on a terminal, which shows each task as it ends.
rm "$tmp/photos/B_NOEXIF.jpg"
status=0
shards --resume-failed --no-wait "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/second.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "resumed run: exit status $status: $(cat "$tmp/second.txt")"
resumed_job=$(sed -En 's/^photocap-shards: job ([0-9]+) submitted to Slurm: array tasks 3, 2 cpus and [0-9]+M each$/\1/p' "$tmp/second.txt")
[ -n "$resumed_job" ] || fail "the resumed run does not submit task 3 alone: $(cat "$tmp/second.txt")"
gather=$(sed -n 's/^photocap-shards: not waiting for it: once it has ended, gather with: //p' "$tmp/second.txt")
[ -n "$gather" ] || fail "--no-wait does not say how to gather: $(cat "$tmp/second.txt")"
script -qec "$gather" /dev/null </dev/null | tr -d '\r' >"$tmp/gathered.txt" ||
  fail "gathering: $(cat "$tmp/gathered.txt")"
grep -qx 'photocap-shards: shard-003 finished, 1 of 1 tasks ended' "$tmp/gathered.txt" ||
  fail "no line for the ended task on a terminal: $(cat "$tmp/gathered.txt")"
cat "$tmp/second.txt" "$tmp/gathered.txt" >"$tmp/resumed.txt"
expect_resumed_summary "$tmp/resumed.txt"
ran_again=$(cd "$tmp/state/logs" && ls -- slurm-"${resumed_job}"_*.out)
[ "$ran_again" = "slurm-${resumed_job}_3.out" ] || fail "the resumed job ran '$ran_again', not task 3 alone"
expect_gathered "$tmp/out" "${good[@]}"

# A task that Slurm ends before photocap does (here cancelled; a time limit or the memory limit
# alike) is named with slurmstepd's line from its log. The stand-in says when it runs, so the
# cancellation comes once photocap is running, and it ends only by a signal: if it outlived its
# task, the check for leftovers would find it.
mkdir -p "$tmp/slow/bin"
printf '#!/bin/sh\necho $$ >"%s.tmp" && mv "%s.tmp" "%s"\nexec sleep 600\n' \
  "$tmp/slow/pid" "$tmp/slow/pid" "$tmp/slow/pid" >"$tmp/slow/bin/photocap"
chmod +x "$tmp/slow/bin/photocap"
# Submits the stand-in as a one-shard run into STATE and sets slow_pid once it runs.
start_slow() {
  rm -f "$tmp/slow/pid"
  "$script" --slurm -n 1 --cpus 1 --mem 64M --no-wait --photocap "$tmp/slow/bin/photocap" --font "$font" \
    "$tmp/photos" "$1" "$tmp/slow-out" >"$tmp/slow.txt" 2>&1 || fail "the slow run: $(cat "$tmp/slow.txt")"
  slow_job=$(tail -n 1 "$1/slurm/jobs")
  wait_until 20 test -s "$tmp/slow/pid" || fail "the slow task did not start"
  slow_pid=$(<"$tmp/slow/pid")
}
# Gathers STATE into tmp/NAME.txt, which must name shard-001 with slurmstepd's line.
expect_stopped_slow() {
  local state=$1 name=$2 status=0
  "$script" --slurm --gather "$tmp/photos" "$state" "$tmp/slow-out" >"$tmp/$name.txt" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status: $(cat "$tmp/$name.txt")"
  grep -Eqx "  shard-001: slurmstepd[^:]*: error: \*\*\* JOB $slow_job ON .* CANCELLED AT .*" "$tmp/$name.txt" ||
    fail "$name: the task is not named with slurmstepd's line: $(cat "$tmp/$name.txt")"
  ! running "$slow_pid" || fail "$name: photocap outlived its task"
}

start_slow "$tmp/slow-state"
scancel "$slow_job"
expect_stopped_slow "$tmp/slow-state" cancelled

# A signal that reaches the task script alone, as when Slurm looks for the task's processes while
# photocap is being forked, is passed on to photocap, so that it ends with its task.
start_slow "$tmp/signalled-state"
scancel --batch --signal=TERM "$slow_job"
expect_stopped_slow "$tmp/signalled-state" signalled

stop_cluster
echo "photocap-shards --slurm: gathered, named the stopped shard, resumed it alone; no daemon left"
