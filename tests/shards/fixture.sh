# shellcheck shell=bash
# shellcheck disable=SC2154  # tmp is the caller's
# Sourced by the shard tests: a folder of ten photos for three shards, one of which stops on a
# photo without EXIF, photocap's own output for the good photos, and the checks of what a run
# printed and gathered. The caller sets tmp (a scratch folder it removes) before sourcing.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The demo photos three times over, plus B_NOEXIF.jpg and a folder that every run skips. Dealt out
# in name order over three shards, shard-003 gets A_P1030977.JPG, B_NOEXIF.jpg and
# C_IMG_2271.JPG: it stops on its second photo, after writing its first.
#   make_fixture MAKE_DEMO_PHOTOS PHOTOCAP FONT
make_fixture() {
  local make_demo_photos=$1 photocap=$2 font=$3 prefix demo name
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
  make_photo_without_exif "$tmp/demo/P1030977.JPG" "$tmp/photos/B_NOEXIF.jpg"
  stopped_shard=(A_P1030977.JPG C_IMG_2271.JPG)
  first_good=()
  for name in "${good[@]}"; do
    [[ " ${stopped_shard[*]} " == *" $name "* ]] || first_good+=("$name")
  done

  # photocap's own output for the good photos, to compare the gathered files with.
  mkdir -p "$tmp/reference/work" "$tmp/reference/output"
  for name in "${good[@]}"; do cp "$tmp/photos/$name" "$tmp/reference/"; done
  cp "$font" "$tmp/reference/work/SpaceMono-Bold.ttf"
  (cd "$tmp/reference/work" && "$photocap" >/dev/null) || fail "photocap failed on the good photos"
}

# A demo JPEG whose first segment, APP1, no longer begins with the Exif intro: to photocap it is a
# photo whose APP1 holds something else, as a photo with XMP data alone has.
make_photo_without_exif() {
  local from=$1 to=$2
  [ "$(od -An -tx1 -N10 "$from" | tr -d ' \n' | sed 's/^\(ffd8ffe1\)..../\1/')" = ffd8ffe145786966 ] ||
    fail "$from does not begin with an EXIF APP1 segment"
  cp "$from" "$to"
  printf 'X' | dd of="$to" bs=1 seek=6 conv=notrunc status=none
}

# OUTPUT holds exactly the named photos, each as photocap itself wrote it.
#   expect_gathered OUTPUT NAME...
expect_gathered() {
  local out=$1 listed expected name
  shift
  listed=$(cd "$out" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$listed" = "$expected" ] || fail "gathered:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"
  for name in "$@"; do
    cmp -s "$tmp/reference/output/$name" "$out/$name" || fail "$name differs from photocap's own output"
  done
}

stamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'

# The summary of the first run over the fixture: shard-003 stopped with its failure line.
expect_first_summary() {
  local printed=$1
  grep -qx 'photocap-shards: 2 of 3 shards finished; 7 PNG files gathered into .*' "$printed" ||
    fail "first run's summary: $(cat "$printed")"
  grep -Eqx "  shard-003: $stamp exif: failed to find exif intro marker \(first photo without output: B_NOEXIF.jpg\)" \
    "$printed" || fail "the stopped shard is not named with its failure line: $(cat "$printed")"
  [ "$(grep -c '^  shard-' "$printed")" -eq 1 ] || fail "more than one shard listed: $(cat "$printed")"
  grep -qx 'photocap-shards: logs in .*; fix or remove the photos, then run again with --resume-failed' "$printed" ||
    fail "the summary does not say how to go on: $(cat "$printed")"
}

# The summary of the run resumed after B_NOEXIF.jpg was removed.
expect_resumed_summary() {
  local printed=$1
  grep -qx 'photocap-shards: shard-003: leaving out B_NOEXIF.jpg, no longer in .*' "$printed" ||
    fail "the resumed run does not say it left the removed photo out: $(cat "$printed")"
  grep -qx 'photocap-shards: 3 of 3 shards finished; 2 PNG files gathered into .*' "$printed" ||
    fail "resumed run's summary: $(cat "$printed")"
  ! grep -q '^  shard-' "$printed" || fail "the resumed run lists a stopped shard: $(cat "$printed")"
}

# Once B_NOEXIF.jpg is gone, --resume-failed through parallel (the caller's shards function, on
# STATE tmp/state and OUTPUT tmp/out) reruns shard 3 alone and gathers the rest of the photos.
resume_through_parallel() {
  local status=0 reruns
  rm "$tmp/photos/B_NOEXIF.jpg"
  shards --resume-failed "$tmp/photos" "$tmp/state" "$tmp/out" >"$tmp/second.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "resumed run: exit status $status: $(cat "$tmp/second.txt")"
  expect_resumed_summary "$tmp/second.txt"
  # The job log's first run holds a header and three shards; what follows is the rerun.
  reruns=$(tail -n +5 "$tmp/state/joblog" | cut -f1)
  [ "$reruns" = 3 ] || fail "the resumed run ran shards '$reruns', not shard 3 alone: $(cat "$tmp/state/joblog")"
  expect_gathered "$tmp/out" "${good[@]}"
}
