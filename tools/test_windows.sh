#!/usr/bin/env bash
# The Qt-free rules and their unit tests for 64-bit Windows: cross-built with
# MinGW-w64 and run under Wine, with a private Wine prefix in a temporary
# folder, no display, and every Wine step bounded in time (two minutes each;
# a run takes a few seconds).
# Usage: bash tools/test_windows.sh [build folder, default build-mingw]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-mingw}

bash "$root/tools/build.sh" "$out" -DCMAKE_BUILD_TYPE=Release -DKSEF_BUILD_QT=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"

# Debian's wine64 package puts its loader here; a wine command on PATH
# comes only with the separate wine package.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "wine64 is missing (tools/setup.sh installs it)"; exit 1
fi

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
cleanup() {
  timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

if ! timeout 120 "$wine" wineboot --init >"$tmp/wineboot.log" 2>&1; then
  echo "Wine could not set up its prefix:"; cat "$tmp/wineboot.log"; exit 1
fi
# Drive F: holds the development folder that the command line's capture
# writes to on Windows.
mkdir -p "$tmp/f"
ln -s "$tmp/f" "$WINEPREFIX/dosdevices/f:"

# Wine does not always hand on the exit code of a program that crashed (its
# debugger answers instead), so the tests' own summary decides as well: every
# test ran, and none failed.
run_tests() {
  local status=0
  timeout 120 "$wine" "$out/tests/ksef_tests.exe" --gtest_brief=1 >"$tmp/run.log" 2>&1 || status=$?
  cat "$tmp/run.log"
  if [ "$status" -ne 0 ] || grep -q '^\[  FAILED  \]' "$tmp/run.log" ||
    ! grep -q '^\[  PASSED  \] ' "$tmp/run.log"; then
    echo "the unit tests failed under Wine (exit code $status)"
    return 1
  fi
}

cd "$root" # a folder on Wine's drive Z:, where the tests find their samples by Linux path
echo "-- under the default Windows of Wine (English, code page 1252)"
run_tests
echo "-- under a Polish Windows (code page 1250, decimal comma)"
LC_ALL=pl_PL.UTF-8 run_tests
