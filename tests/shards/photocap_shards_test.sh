#!/usr/bin/env bash
# scripts/photocap-shards on one machine: three shards, one of which holds a photo without EXIF.
# The good shards' PNG files must be gathered and equal photocap's own output, the stopped shard
# must be named with its whole failure line, and --resume-failed must rerun that shard alone once
# the bad photo is gone.
#
#   photocap_shards_test.sh SHARDS_SCRIPT PHOTOCAP MAKE_DEMO_PHOTOS FONT
set -euo pipefail

script=$1 photocap=$2 make_demo_photos=$3 font=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TZ=UTC
# shellcheck source=tests/shards/fixture.sh
. "$(dirname "$0")/fixture.sh"
make_fixture "$make_demo_photos" "$photocap" "$font"

shards() { "$script" -n 3 -j 3 --photocap "$photocap" --font "$font" "$@"; }

# Redirected, the run prints its summary and no progress.
status=0
shards "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/first.txt" 2>"$tmp/first.err" || status=$?
[ "$status" -eq 1 ] || fail "first run: exit status $status, not 1: $(cat "$tmp/first.txt" "$tmp/first.err")"
[ ! -s "$tmp/first.err" ] || fail "the redirected run wrote to standard error: $(cat "$tmp/first.err")"
expect_first_summary "$tmp/first.txt"
expect_gathered "$tmp/out" "${first_good[@]}"

resume_through_parallel

# Run from a checkout after its set-up, the script needs neither --photocap nor --font: it takes the
# checkout's build/photocap before a photocap on the PATH, and the font the set-up fetched.
checkout="$tmp/checkout"
mkdir -p "$checkout/scripts" "$checkout/build" "$checkout/.cache/font" "$tmp/decoy"
cp "$script" "$checkout/scripts/photocap-shards"
touch "$checkout/CMakeLists.txt" "$checkout/scripts/setup"
cp "$photocap" "$checkout/build/photocap"
cp "$font" "$checkout/.cache/font/SpaceMono-Bold.ttf"
printf '#!/bin/sh\necho "not the checkout'"'"'s photocap" >&2\nexit 3\n' >"$tmp/decoy/photocap"
chmod +x "$tmp/decoy/photocap"
status=0
PATH="$tmp/decoy:$PATH" "$checkout/scripts/photocap-shards" -n 3 "$tmp/photos" "$tmp/checkout-state" \
  "$tmp/checkout-out" >"$tmp/checkout.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "a run from a checkout: exit status $status: $(cat "$tmp/checkout.txt")"
expect_gathered "$tmp/checkout-out" "${good[@]}"
rm "$checkout/build/photocap"
status=0
"$checkout/scripts/photocap-shards" "$tmp/photos" "$tmp/unbuilt-state" "$tmp/unbuilt-out" >"$tmp/unbuilt.txt" 2>&1 ||
  status=$?
if [ "$status" -ne 2 ] || ! grep -q "no $checkout/build/photocap: build it with make build, or give --photocap" "$tmp/unbuilt.txt"; then
  fail "a checkout without a build: status $status, output: $(cat "$tmp/unbuilt.txt")"
fi

# On a terminal, parallel's progress bar shows how far the run is.
printf -v on_terminal '%q ' "$script" -n 2 --photocap "$photocap" --font "$font" "$tmp/photos" "$tmp/bar" "$tmp/bar-out"
script -qec "$on_terminal" /dev/null >"$tmp/terminal.txt" </dev/null || fail "the run on a terminal: $(cat "$tmp/terminal.txt")"
grep -q '100%' "$tmp/terminal.txt" || fail "no progress bar on a terminal: $(cat "$tmp/terminal.txt")"

# A failure line holding a line feed, from a photo whose name holds one, is taken whole.
mkdir "$tmp/lf-photos"
cp "$tmp/demo/P1030977.JPG" "$tmp/lf-photos/A.JPG"
ln -s "$tmp/nowhere" "$tmp/lf-photos/gone"$'\n'"photo.jpg"
status=0
shards -n 2 "$tmp/lf-photos" "$tmp/lf-state" "$tmp/lf-out" >"$tmp/lf.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a shard stopping on a name with a line feed: exit status $status: $(cat "$tmp/lf.txt")"
stopped_entry=$(sed -n '/^  shard-002: /,/^photocap-shards: /p' "$tmp/lf.txt" | sed '$d')
expected_entry="  shard-002: STAMP open ../gone"$'\n'"    photo.jpg: No such file or directory (first photo without output: gone"$'\n'"    photo.jpg)"
[ "$(sed -E "s|$stamp|STAMP|" <<<"$stopped_entry")" = "$expected_entry" ] ||
  fail "the failure line with a line feed is not whole: $(cat "$tmp/lf.txt")"

# --split-only makes the same shards and runs none of them.
shards --split-only "$tmp/photos" "$tmp/split" "$tmp/out3" >/dev/null
if [ "$(find "$tmp/split/shards" -type l | wc -l)" -ne ${#good[@]} ] || [ -e "$tmp/split/joblog" ] ||
   [ -e "$tmp/out3" ]; then
  fail "--split-only: $(find "$tmp/split" "$tmp/out3" 2>&1)"
fi

# A folder without photos, as for photocap, is a run with nothing to do.
mkdir -p "$tmp/no-photos/only a folder"
status=0
shards "$tmp/no-photos" "$tmp/empty-state" "$tmp/empty-out" >"$tmp/empty.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ "$(cat "$tmp/empty.txt")" != "photocap-shards: no photos in $tmp/no-photos: nothing to do" ] ||
   [ -e "$tmp/empty-state" ] || [ ! -d "$tmp/empty-out" ]; then
  fail "a folder without photos: status $status, output: $(cat "$tmp/empty.txt")"
fi

# Refusals, each before anything runs.
mkdir "$tmp/named" && touch "$tmp/named/work"
while IFS='|' read -r what args message; do
  status=0
  # shellcheck disable=SC2086  # the table's arguments are split on purpose
  "$script" --photocap "$photocap" --font "$font" $args >"$tmp/refused.txt" 2>&1 || status=$?
  if [ "$status" -ne 2 ] || ! grep -q -- "$message" "$tmp/refused.txt"; then
    fail "$what: status $status, output: $(cat "$tmp/refused.txt")"
  fi
done <<EOT
a state folder that exists|$tmp/photos $tmp/state $tmp/out2|already exists: remove it, or give --resume-failed
resuming without an earlier run|--resume-failed $tmp/photos $tmp/nothing $tmp/out2|holds no earlier run to resume
a photo named like a shard's folder|$tmp/named $tmp/state2 $tmp/out2|holds a file named work
no whole number of shards|-n 0 $tmp/photos $tmp/state2 $tmp/out2|--shards wants a whole number
a Slurm option without --slurm|--no-wait $tmp/photos $tmp/state2 $tmp/out2|--no-wait goes with --slurm
a parallel option with --slurm|--slurm -S : $tmp/photos $tmp/state2 $tmp/out2|-S is for parallel, not for --slurm
EOT
echo "photocap-shards: gathered, named the stopped shard and resumed it alone"
