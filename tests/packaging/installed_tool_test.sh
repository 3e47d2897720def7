#!/usr/bin/env bash
# The tool as a user gets it: installed with DESTDIR into a temporary prefix, and unpacked from the
# Debian package. Each copy runs on the demo photos with the font it installed and must print the
# same report and write the same PNG files as the build tree's binary with the project's font.
#
#   installed_tool_test.sh BUILD_DIR MAKE_DEMO_PHOTOS PHOTOCAP FONT
set -euo pipefail

build_dir=$1 make_demo_photos=$2 build_photocap=$3 build_font=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/photos"
"$make_demo_photos" "$tmp/photos" >/dev/null
photos=(DSC_0412.JPG IMG_2271.JPG P1030977.JPG)

# Runs PROGRAM with FONT on a fresh copy of the demo photos in tmp/NAME/photos; what it prints goes
# beside that folder, not into it, where it would be taken as a photo.
run_on_demo() {
  local name=$1 program=$2 font=$3
  mkdir -p "$tmp/$name/photos/work" "$tmp/$name/photos/output"
  cp "$tmp/photos"/* "$tmp/$name/photos/"
  cp "$font" "$tmp/$name/photos/work/SpaceMono-Bold.ttf"
  local status=0
  (cd "$tmp/$name/photos/work" && TZ=UTC "$program" >../../stdout 2>../../stderr) || status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status: $(cat "$tmp/$name/stderr")"
  [ ! -s "$tmp/$name/stderr" ] || fail "$name: standard error: $(cat "$tmp/$name/stderr")"
}

# The copy under tmp/NAME printed and wrote what the build tree's binary did.
check_like_build() {
  local name=$1
  cmp -s "$tmp/build/stdout" "$tmp/$name/stdout" ||
    fail "$name: report differs: $(diff "$tmp/build/stdout" "$tmp/$name/stdout")"
  for photo in "${photos[@]}"; do
    local png="$tmp/$name/photos/output/$photo"
    [ -f "$png" ] || fail "$name: no output $photo"
    pngcheck -q "$png" >/dev/null || fail "$name: $photo is no valid PNG: $(pngcheck "$png")"
    cmp -s "$tmp/build/photos/output/$photo" "$png" || fail "$name: $photo differs from the build tree's"
  done
}

run_on_demo build "$build_photocap" "$build_font"
[ "$(grep -c '^Exporting\.\.\.$' "$tmp/build/stdout")" -eq ${#photos[@]} ] ||
  fail "the build tree's run did not export every photo: $(cat "$tmp/build/stdout")"

# make install: exactly the tool, photocap-check, the shard script, their pages, the font with its licence and the README.
DESTDIR="$tmp/dest" cmake --install "$build_dir" --prefix /opt/photocap >/dev/null
installed=$(cd "$tmp/dest" && find . ! -type d | sort)
expected=$(printf '%s\n' ./opt/photocap/bin/photocap ./opt/photocap/bin/photocap-check ./opt/photocap/bin/photocap-shards \
  ./opt/photocap/share/doc/photocap/README.md ./opt/photocap/share/man/man1/photocap-check.1 \
  ./opt/photocap/share/man/man1/photocap-shards.1 ./opt/photocap/share/man/man1/photocap.1 ./opt/photocap/share/photocap/OFL.txt \
  ./opt/photocap/share/photocap/SpaceMono-Bold.ttf)
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"$'\n'"expected:"$'\n'"$expected"
[ -x "$tmp/dest/opt/photocap/bin/photocap-shards" ] || fail "the installed photocap-shards is not executable"
# The checker beside it calls the demo photos ready, as the build tree's run just exported them all.
check_ready() {
  local name=$1 program=$2 font=$3
  mkdir -p "$tmp/$name-check/photos/work" "$tmp/$name-check/photos/output"
  cp "$tmp/photos"/* "$tmp/$name-check/photos/"
  cp "$font" "$tmp/$name-check/photos/work/SpaceMono-Bold.ttf"
  local said
  said=$(cd "$tmp/$name-check/photos/work" && "$program") || fail "$name: photocap-check refused: $said"
  [ "$said" = "${#photos[@]} photos: ${#photos[@]} ready, 0 refused" ] || fail "$name: photocap-check said: $said"
}

run_on_demo installed "$tmp/dest/opt/photocap/bin/photocap" "$tmp/dest/opt/photocap/share/photocap/SpaceMono-Bold.ttf"
check_like_build installed
check_ready installed "$tmp/dest/opt/photocap/bin/photocap-check" "$tmp/dest/opt/photocap/share/photocap/SpaceMono-Bold.ttf"

# The installed shard script, with no options, takes photocap from the PATH and the font installed
# beside it.
status=0
PATH="$tmp/dest/opt/photocap/bin:$PATH" TZ=UTC photocap-shards -n 2 "$tmp/photos" "$tmp/shards/state" \
  "$tmp/shards/output" >"$tmp/shards.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the installed photocap-shards: exit status $status: $(cat "$tmp/shards.txt")"
for photo in "${photos[@]}"; do
  cmp -s "$tmp/build/photos/output/$photo" "$tmp/shards/output/$photo" ||
    fail "the installed photocap-shards: $photo differs from the build tree's: $(cat "$tmp/shards.txt")"
done

# The Debian package, made into a folder of its own and unpacked without installing it.
(cd "$build_dir" && cpack -G DEB -B "$tmp/deb" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(cat "$tmp/cpack.log")"
debs=("$tmp"/deb/photocap_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "cpack made no photocap_*_amd64.deb: $(ls "$tmp/deb")"
dpkg-deb -x "${debs[0]}" "$tmp/unpacked"
for file in usr/share/man/man1/photocap.1.gz usr/share/man/man1/photocap-check.1.gz \
            usr/share/man/man1/photocap-shards.1.gz usr/share/doc/photocap/copyright usr/share/doc/photocap/README.md.gz \
            usr/share/doc/photocap/changelog.gz usr/share/photocap/OFL.txt; do
  [ -f "$tmp/unpacked/$file" ] || fail "the package lacks $file"
done
for program in photocap photocap-check; do
  file -b "$tmp/unpacked/usr/bin/$program" | grep -q ', stripped' || fail "the package's $program is not stripped"
done
[ -x "$tmp/unpacked/usr/bin/photocap-shards" ] || fail "the package lacks an executable usr/bin/photocap-shards"
run_on_demo unpacked "$tmp/unpacked/usr/bin/photocap" "$tmp/unpacked/usr/share/photocap/SpaceMono-Bold.ttf"
check_like_build unpacked
check_ready unpacked "$tmp/unpacked/usr/bin/photocap-check" "$tmp/unpacked/usr/share/photocap/SpaceMono-Bold.ttf"
echo "installed and packaged photocap match the build tree on ${#photos[@]} demo photos"
