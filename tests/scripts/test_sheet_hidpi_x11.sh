#!/usr/bin/env bash
# The sheet on a real X server scaled to 150 %, as a screenshot: the window
# tests' SheetOnScreen case compares it with the sheet drawn in logical pixels
# and enlarged.
# Usage: bash test_sheet_hidpi_x11.sh <path of KSeF> <source dir>
set -euo pipefail
tests="$(dirname "$(realpath "$1")")/tests/ksef_qt_tests"
[ -x "$tests" ] || { echo "SKIP: $tests is not built"; exit 0; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }

tmp=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }

QT_SCALE_FACTOR=1.5 "$tests" --gtest_filter='SheetOnScreen.*' >"$tmp/out.log" 2>&1 ||
  { cat "$tmp/out.log"; exit 1; }
grep -q '\[  PASSED  \] 1 test' "$tmp/out.log" || { cat "$tmp/out.log"; echo "not run"; exit 1; }
grep '^ratio' "$tmp/out.log"
