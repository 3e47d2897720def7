#!/usr/bin/env bash
# The manual page as the build configured it: both roff checkers must stay silent, and the page
# must carry the sections a reader looks for.
#
#   manual_page_test.sh PAGE [SECTION...]   (photocap's own sections unless SECTIONs are given)
set -euo pipefail
page=$1
shift
sections=("$@")
[ ${#sections[@]} -gt 0 ] ||
  sections=(NAME SYNOPSIS DESCRIPTION FILES OUTPUT "EXIT STATUS" DIAGNOSTICS LIMITS EXAMPLES "SEE ALSO")

lint=$( (mandoc -Tlint -Wall "$page" 2>&1 || true; groff -wall -man -z "$page" 2>&1 || true) )
[ -z "$lint" ] || { echo "FAIL: the page is not lint-clean:"; echo "$lint"; exit 1; } >&2

for section in "${sections[@]}"; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || { echo "FAIL: no section $section" >&2; exit 1; }
done
! grep -q '@[A-Z_]*@' "$page" || { echo "FAIL: an unreplaced @VARIABLE@ in the page" >&2; exit 1; }
