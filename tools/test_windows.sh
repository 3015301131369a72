#!/usr/bin/env bash
# The whole program for 64-bit Windows: cross-built with MinGW-w64 against the
# Qt toolkit (tools/build_windows.sh), its unit tests and window tests run
# under Wine. Wine gets a private prefix in a temporary folder and no display;
# `timeout` bounds every Wine step.
# Usage: bash tools/test_windows.sh [build folder, default build-windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}

bash "$root/tools/build_windows.sh" "$out"
echo "-- built in $SECONDS s"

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
# run_tests <name> <program> [arguments]
run_tests() {
  local name=$1 status=0 start=$SECONDS
  shift
  timeout 300 "$wine" "$@" --gtest_brief=1 >"$tmp/run.log" 2>&1 || status=$?
  cat "$tmp/run.log"
  echo "   ($((SECONDS - start)) s)"
  if [ "$status" -ne 0 ] || grep -q '^\[  FAILED  \]' "$tmp/run.log" ||
    ! grep -q '^\[  PASSED  \] ' "$tmp/run.log"; then
    echo "$name failed under Wine (exit code $status)"
    return 1
  fi
}

cd "$root" # a folder on Wine's drive Z:, where the tests find their samples by Linux path

echo "-- the unit tests under the default Windows of Wine (English, code page 1252), without drive D:"
run_tests "the unit tests" "$out/tests/ksef_tests.exe"
echo "-- the unit tests under a Polish Windows (code page 1250, decimal comma), with drive D:"
mkdir -p "$tmp/d"
ln -s "$tmp/d" "$WINEPREFIX/dosdevices/d:"
LC_ALL=pl_PL.UTF-8 run_tests "the unit tests" "$out/tests/ksef_tests.exe"
rm "$WINEPREFIX/dosdevices/d:"

# The window tests on Qt's offscreen platform. Wine passes on no variable
# whose name begins with QT_; WINEQT_x reaches the program as QT_x. On
# Windows the offscreen platform finds fonts only in QT_QPA_FONTDIR: one
# folder with the faces the form and the sheet name (tools/setup.sh installs
# them), named from the drive's root.
fonts=$tmp/fonts
mkdir -p "$fonts"
for face in /usr/share/wine/fonts/tahoma*.ttf /usr/share/fonts/truetype/liberation/*.ttf \
  /usr/share/fonts/truetype/dejavu/*.ttf; do
  [ -f "$face" ] && ln -sf "$face" "$fonts/"
done
export WINEQT_QPA_FONTDIR=$fonts
echo "-- the window tests, offscreen"
WINEQT_QPA_PLATFORM=offscreen run_tests "the window tests" "$out/tests/ksef_qt_tests.exe"
echo "-- the sheet on a screen scaled to 200 %"
WINEQT_QPA_PLATFORM=offscreen WINEQT_SCALE_FACTOR=2 KSEF_EXPECT_RATIO=2 \
  run_tests "the window tests at 200 %" "$out/tests/ksef_qt_tests.exe" \
  --gtest_filter=WindowTest.SheetAtTheScreensPixelRatio:WindowTest.MarkButtonCoversNoHeadingText
for ratio in 1.25 1.5; do
  echo "-- \"Zaznacz\" on the sheet of a screen scaled to $ratio"
  WINEQT_QPA_PLATFORM=offscreen WINEQT_SCALE_FACTOR=$ratio \
    run_tests "the window tests at $ratio" "$out/tests/ksef_qt_tests.exe" \
    --gtest_filter=WindowTest.MarkButtonCoversNoHeadingText
done
echo "-- a screen at 100 % beside one at 200 %"
WINEQT_QPA_PLATFORM=offscreen:configfile=$root/tests/qt/two_screens.json \
  run_tests "the window tests on two screens" "$out/tests/ksef_qt_tests.exe" \
  --gtest_filter=WindowTest.SheetFollowsTheScreensPixelRatio

# The real window end to end: clipboard, marks, downloads, printing, two
# windows, under an English and a Polish Windows; its own prefix and display.
echo "-- the real window under Wine"
linux_program=$root/build/KSeF
[ -x "$linux_program" ] || linux_program=
bash "$root/tests/windows/test_wine_window.sh" "$out" "$root" $linux_program

# What our users install: the portable folder, its zip and the installer,
# tried in a Wine prefix of their own.
echo "-- the package to ship, installed and uninstalled"
toolkit=$(bash "$root/tools/qt_mingw_toolkit.sh" | tail -n 1)
bash "$root/tools/package_windows.sh" "$out" "$toolkit" "$out/package"
bash "$root/tests/windows/test_installer.sh" "$out/package" "$root"
