#!/usr/bin/env bash
# cmake --install into a staging folder (DESTDIR): the program in bin, its
# menu entry in share/applications and its icon in the hicolor theme, and
# nothing else; the entry is valid and names the installed program and icon,
# and starts the demo company (started without a company the program does
# nothing: the accounting program starts it for one).
# Usage: bash test_cmake_install.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=/usr/local

DESTDIR=$tmp/stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }
stage=$tmp/stage$prefix
fail=0

expected="bin/KSeF
share/applications/ksef.desktop
share/icons/hicolor/scalable/apps/ksef.svg"
installed=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "installed files differ:"; diff <(echo "$expected") <(echo "$installed") || true
  fail=1
fi
[ -x "$stage/bin/KSeF" ] || { echo "the program is not executable"; fail=1; }

entry=$stage/share/applications/ksef.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || { echo "the desktop entry is not valid"; fail=1; }
  # Desktops look the program up on PATH and the icon up by name in the theme.
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$stage/bin/$exec_name" ] || { echo "Exec=$exec_name is not the installed program"; fail=1; }
  [ -f "$stage/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
    { echo "Icon=$icon_name is not the installed icon"; fail=1; }
  grep -qx 'Exec=KSeF --demo' "$entry" || { echo "the entry does not start the demo"; fail=1; }
fi
[ $fail -eq 0 ] && echo "program, desktop entry and icon installed in their places"
exit $fail
