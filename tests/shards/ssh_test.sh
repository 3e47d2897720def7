#!/usr/bin/env bash
# photocap-shards over ssh: an sshd of the test's own on a free port of 127.0.0.1, with generated
# host and user keys, stands in for a second machine that shares the storage. Three shards are
# spread over this machine (":") and that login through parallel; the good ones are gathered,
# the stopped one is named, and --resume-failed reruns it alone. The test stops exactly its sshd.
#
#   ssh_test.sh SHARDS_SCRIPT PHOTOCAP MAKE_DEMO_PHOTOS FONT [REQUIRED]
set -euo pipefail

script=$1 photocap=$2 make_demo_photos=$3 font=$4 required=${5:-0}
here=$(dirname "$0")
# shellcheck source=tests/shards/daemons.sh
. "$here/daemons.sh"
require_root_and sshd ssh ssh-keygen parallel

tmp=$(mktemp -d)
trap 'stop_started; rm -rf "$tmp"' EXIT
export TZ=UTC
# shellcheck source=tests/shards/fixture.sh
. "$here/fixture.sh"

keys="$tmp/ssh"
mkdir -m 700 "$keys"
ssh-keygen -q -t ed25519 -N '' -f "$keys/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$keys/user_key"
cp "$keys/user_key.pub" "$keys/authorized_keys"
port=$(free_port)
# The test's files lie below /tmp, which StrictModes would refuse as shared; TZ is let through so
# the shards run on "the other machine" show their times in the same zone as those run here.
cat >"$keys/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $keys/host_key
PidFile $keys/sshd.pid
AuthorizedKeysFile $keys/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
AcceptEnv TZ
EOF
echo "[127.0.0.1]:$port $(cat "$keys/host_key.pub")" >"$keys/known_hosts"
# sshd insists on its privilege separation folder, which only a running system sshd would make.
[ -d /run/sshd ] || mkdir -m 755 /run/sshd
# sshd re-executes itself for every login, so it must be started by its full path.
start_daemon "$keys/sshd.out" "$(command -v sshd)" -D -e -f "$keys/sshd_config"

login=root@127.0.0.1
ssh_command="ssh -F /dev/null -p $port -i $keys/user_key -o IdentitiesOnly=yes -o BatchMode=yes"
ssh_command+=" -o UserKnownHostsFile=$keys/known_hosts -o StrictHostKeyChecking=yes -o SetEnv=TZ=UTC"
# shellcheck disable=SC2086  # the command is split into its words on purpose, as parallel does
wait_until 10 $ssh_command "$login" true || fail "the test's sshd does not let the test in: $(cat "$keys/sshd.out")"

make_fixture "$make_demo_photos" "$photocap" "$font"
shards() { "$script" -n 3 -j 1 -S : -S "$login" --ssh "$ssh_command" --photocap "$photocap" --font "$font" "$@"; }

status=0
shards "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/first.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "first run: exit status $status, not 1: $(cat "$tmp/first.txt")"
expect_first_summary "$tmp/first.txt"
expect_gathered "$tmp/out" "${first_good[@]}"
# One shard at a time on each of two machines: the first two shards start at once, one on each.
hosts=$(tail -n +2 "$tmp/state/joblog" | cut -f2 | sort -u | paste -sd ' ')
[ "$hosts" = ": $login" ] || fail "the shards ran on '$hosts', not on both machines: $(cat "$tmp/state/joblog")"

resume_through_parallel

sshd_pid=${started[0]}
stop_started
! running "$sshd_pid" || fail "the test's sshd is still running"
echo "photocap-shards over ssh: gathered from both machines, named the stopped shard, resumed it alone"
