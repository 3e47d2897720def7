#!/usr/bin/env bash
# scripts/skip-reasons on the record of a real ctest run of a small project of its own: each kind of
# skip gives its reason (a GoogleTest message of two lines, an exit-status skip's last line, one
# without output), a shared reason is said once, and passed, failed and unrunnable tests stay out.
#
#   skip_reasons_test.sh SKIP_REASONS
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Each test prints tmp/NAME.out and ends with its status.
cat >"$tmp/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
function(printing_test name status)
  add_test(NAME \${name} COMMAND sh -c "cat '$tmp/\${name}.out'; exit \${status}")
endfunction()
# The pattern gtest_discover_tests gives ctest.
printing_test(Suite.GTestSkip 0)
printing_test(Suite.SameReason 0)
set_tests_properties(Suite.GTestSkip Suite.SameReason PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
printing_test(daemon_skip 77)
printing_test(silent_skip 77)
set_tests_properties(daemon_skip silent_skip PROPERTIES SKIP_RETURN_CODE 77)
printing_test(passes 0)
printing_test(fails 1)
add_test(NAME unrunnable COMMAND \${CMAKE_CURRENT_BINARY_DIR}/no-such-program)
EOF

# What GoogleTest prints for a GTEST_SKIP with a message.
gtest_skip() {
  printf '[ RUN      ] %s\n./tests/e2e/a_test.cpp:12: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n' "$1" "$2" "$1"
  printf '[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] %s\n' "$1"
}
message=$'missing test data: <corpus> & more\nsecond line'
gtest_skip Suite.GTestSkip "$message" >"$tmp/Suite.GTestSkip.out"
gtest_skip Suite.SameReason "$message" >"$tmp/Suite.SameReason.out"
printf 'starting\nSKIP: not installed: slurmd\n\n' >"$tmp/daemon_skip.out"
: >"$tmp/silent_skip.out"
printf 'SKIP: not a skip: this test passed\n' >"$tmp/passes.out"
printf 'SKIP: not a skip: this test failed\n' >"$tmp/fails.out"

cmake -S "$tmp" -B "$tmp/build" >/dev/null
ctest --test-dir "$tmp/build" --output-junit junit.xml >/dev/null 2>&1 || true

expected="
Skipped tests (4), under the reason each gave:
  missing test data: <corpus> & more
  second line
    Suite.GTestSkip
    Suite.SameReason
  SKIP: not installed: slurmd
    daemon_skip
  (no output)
    silent_skip"
actual=$(python3 "$script" "$tmp/build/junit.xml")
[ "$actual" = "$expected" ] || { echo "FAIL: the list of skips:"; diff <(echo "$expected") <(echo "$actual"); exit 1; } >&2

# No record (ctest stopped before writing one) and a run without skips print nothing.
[ -z "$(python3 "$script" "$tmp/none.xml")" ] || { echo "FAIL: a missing record printed something" >&2; exit 1; }
ctest --test-dir "$tmp/build" -R passes --output-junit passes.xml >/dev/null
[ -z "$(python3 "$script" "$tmp/build/passes.xml")" ] || { echo "FAIL: a run without skips printed something" >&2; exit 1; }
