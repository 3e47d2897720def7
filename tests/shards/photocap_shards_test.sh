#!/usr/bin/env bash
# scripts/photocap-shards on one machine: three shards, one of which holds a photo without EXIF.
# The good shards' PNG files must be gathered and equal photocap's own output, the stopped shard
# must be named with its failure line, and --resume-failed must rerun that shard alone once the
# bad photo is gone.
#
#   photocap_shards_test.sh SHARDS_SCRIPT PHOTOCAP MAKE_DEMO_PHOTOS FONT PHOTO_WITHOUT_EXIF
set -euo pipefail

script=$1 photocap=$2 make_demo_photos=$3 font=$4 no_exif=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TZ=UTC

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/demo"
"$make_demo_photos" "$tmp/demo" >/dev/null
mkdir -p "$tmp/photos/a folder, skipped"
good=()
for prefix in A B C; do
  for demo in DSC_0412.JPG IMG_2271.JPG P1030977.JPG; do
    cp "$tmp/demo/$demo" "$tmp/photos/${prefix}_$demo"
    good+=("${prefix}_$demo")
  done
done
cp "$no_exif" "$tmp/photos/B_NOEXIF.jpg"
# Dealt out in name order over three shards, shard-003 gets A_P1030977.JPG, B_NOEXIF.jpg and
# C_IMG_2271.JPG: it stops on its second photo, after writing its first.
stopped_shard=(A_P1030977.JPG C_IMG_2271.JPG)

# photocap's own output for the good photos, to compare the gathered files with.
mkdir -p "$tmp/reference/work" "$tmp/reference/output"
for name in "${good[@]}"; do cp "$tmp/photos/$name" "$tmp/reference/"; done
cp "$font" "$tmp/reference/work/SpaceMono-Bold.ttf"
(cd "$tmp/reference/work" && "$photocap" >/dev/null) || fail "photocap failed on the good photos"

shards() { "$script" -n 3 -j 3 --photocap "$photocap" --font "$font" "$@"; }

# OUTPUT holds exactly the named photos, each as photocap itself wrote it.
expect_gathered() {
  local listed expected name
  listed=$(cd "$tmp/out" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$listed" = "$expected" ] || fail "gathered:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"
  for name in "$@"; do
    cmp -s "$tmp/reference/output/$name" "$tmp/out/$name" || fail "$name differs from photocap's own output"
  done
}

status=0
shards "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/first.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "first run: exit status $status, not 1: $(cat "$tmp/first.txt")"
grep -qx 'photocap-shards: 2 of 3 shards finished; 7 PNG files gathered into .*' "$tmp/first.txt" ||
  fail "first run's summary: $(cat "$tmp/first.txt")"
stamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
grep -Eqx "  shard-003: $stamp exif: failed to find exif intro marker \(first photo without output: B_NOEXIF.jpg\)" \
  "$tmp/first.txt" || fail "the stopped shard is not named with its failure line: $(cat "$tmp/first.txt")"
[ "$(grep -c '^  shard-' "$tmp/first.txt")" -eq 1 ] || fail "more than one shard listed: $(cat "$tmp/first.txt")"
first_good=()
for name in "${good[@]}"; do
  [[ " ${stopped_shard[*]} " == *" $name "* ]] || first_good+=("$name")
done
expect_gathered "${first_good[@]}"

rm "$tmp/photos/B_NOEXIF.jpg"
status=0
shards --resume-failed "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/second.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "resumed run: exit status $status: $(cat "$tmp/second.txt")"
grep -qx 'photocap-shards: shard-003: leaving out B_NOEXIF.jpg, no longer in .*' "$tmp/second.txt" ||
  fail "the resumed run does not say it left the removed photo out: $(cat "$tmp/second.txt")"
grep -qx 'photocap-shards: 3 of 3 shards finished; 2 PNG files gathered into .*' "$tmp/second.txt" ||
  fail "resumed run's summary: $(cat "$tmp/second.txt")"
reruns=$(tail -n +5 "$tmp/state/joblog" | cut -f1)
[ "$reruns" = 3 ] || fail "the resumed run ran shards '$reruns', not shard 3 alone: $(cat "$tmp/state/joblog")"
expect_gathered "${good[@]}"

# --split-only makes the same shards and runs none of them.
shards --split-only "$tmp/photos" "$tmp/split" "$tmp/out3" >/dev/null
if [ "$(find "$tmp/split/shards" -type l | wc -l)" -ne ${#good[@]} ] || [ -e "$tmp/split/joblog" ] ||
   [ -e "$tmp/out3" ]; then
  fail "--split-only: $(find "$tmp/split" "$tmp/out3" 2>&1)"
fi

# Refusals, each before anything runs.
touch "$tmp/work-photos" && mkdir "$tmp/named" && touch "$tmp/named/work"
while IFS='|' read -r what args message; do
  status=0
  # shellcheck disable=SC2086  # the table's arguments are split on purpose
  shards $args >"$tmp/refused.txt" 2>&1 || status=$?
  if [ "$status" -ne 2 ] || ! grep -q -- "$message" "$tmp/refused.txt"; then
    fail "$what: status $status, output: $(cat "$tmp/refused.txt")"
  fi
done <<EOT
a state folder that exists|$tmp/photos $tmp/state $tmp/out2|already exists: remove it, or give --resume-failed
resuming without an earlier run|--resume-failed $tmp/photos $tmp/nothing $tmp/out2|holds no earlier run to resume
a photo named like a shard's folder|$tmp/named $tmp/state2 $tmp/out2|holds a file named work
no whole number of shards|-n 0 $tmp/photos $tmp/state2 $tmp/out2|--shards wants a whole number
EOT
echo "photocap-shards: gathered, named the stopped shard and resumed it alone"
