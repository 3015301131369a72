#!/usr/bin/env bash
# What tools/package_windows.sh made, as our users meet it, under Wine: the
# zip holds exactly the portable folder; the silent installer puts it into
# Program Files with a Start-menu entry and a registered uninstaller, leaving
# a KSeF.INI that was there before as it was; the installed KSeF.exe starts on
# a display (Xvfb, the shipped windows platform plugin) and imports a table;
# the silent uninstaller removes the program and keeps KSeF.INI.
# Wine gets a private prefix in a temporary folder; every Wine step is bounded.
# Usage: bash tests/windows/test_installer.sh <out folder of package_windows.sh> <repo root>
set -euo pipefail
out=$(realpath "$1")
root=$(realpath "$2")
data=$root/tests/data
source "$root/tests/scripts/x11_helpers.sh"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "wine64 is missing (tools/setup.sh installs it)"; exit 1
fi

tmp=$(mktemp -d)
xvfb=
pid=
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  timeout 30 "$wineserver" -k 2>/dev/null || true
  if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
check() { # message command...: reports the message when the command fails
  local message=$1
  shift
  if ! "$@"; then echo "FAIL: $message"; fail=1; fi
}
# Waits until every Wine process of the prefix has ended (an NSIS uninstaller
# hands its work to a copy of itself and returns at once).
wine_settled() {
  timeout 120 "$wineserver" -w || { echo "Wine's processes did not end within 2 minutes"; exit 1; }
}
running() { kill -0 "$pid" 2>/dev/null; }

echo "-- the zip and the portable folder"
expected=$(
  cat <<'EOF'
KSeF/
KSeF/KSeF.exe
KSeF/Qt6Core.dll
KSeF/Qt6Gui.dll
KSeF/Qt6PrintSupport.dll
KSeF/Qt6Widgets.dll
KSeF/libgcc_s_seh-1.dll
KSeF/libstdc++-6.dll
KSeF/libwinpthread-1.dll
KSeF/platforms/
KSeF/platforms/qwindows.dll
KSeF/styles/
KSeF/styles/qwindowsvistastyle.dll
EOF
)
listed=$(unzip -Z1 "$out/KSeF.zip" | LC_ALL=C sort)
if [ "$listed" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  echo "FAIL: the zip holds other files than expected:"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$listed") || true
  fail=1
fi
mkdir "$tmp/unzipped"
unzip -q "$out/KSeF.zip" -d "$tmp/unzipped"
check "the zip differs from the portable folder" diff -r "$tmp/unzipped/KSeF" "$out/KSeF"
while IFS= read -r f; do
  if x86_64-w64-mingw32-objdump -h "$f" | grep -q '\.debug_'; then
    echo "FAIL: $f is not stripped"; fail=1
  fi
done < <(find "$out/KSeF" -type f)

start_xvfb "$tmp"
if ! timeout 120 "$wine" wineboot --init >"$tmp/wineboot.log" 2>&1; then
  echo "Wine could not set up its prefix:"; cat "$tmp/wineboot.log"; exit 1
fi
wine_settled

program_files="$WINEPREFIX/drive_c/Program Files/KSeF"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KSeF]'
# The user's settings from an earlier installation: CP1250, CRLF.
mkdir -p "$program_files"
printf '\r\n  123456789  E:\\Pobrane\\\r\n  3330007771  3\r\n' >"$tmp/KSeF.INI"
cp "$tmp/KSeF.INI" "$program_files/KSeF.INI"

echo "-- the silent installer"
status=0
timeout 180 "$wine" "$out/KSeF-instalator.exe" /S >"$tmp/install.log" 2>&1 || status=$?
wine_settled
check "the installer answered $status" [ "$status" -eq 0 ]
while IFS= read -r f; do
  check "$f was not installed as shipped" cmp -s "$out/KSeF/$f" "$program_files/$f"
done < <(cd "$out/KSeF" && find . -type f | sed 's|^\./||')
check "the uninstaller is missing" [ -f "$program_files/Odinstaluj.exe" ]
check "the installer changed the user's KSeF.INI" cmp -s "$tmp/KSeF.INI" "$program_files/KSeF.INI"
check "no Start-menu entry" [ -f "$start_menu/KSeF.lnk" ]
check "the Start-menu entry does not start the installed program" \
  grep -qxF 'C:\Program Files\KSeF\KSeF.exe' <(strings -a "$start_menu/KSeF.lnk" 2>/dev/null)
check "the uninstaller is not registered" grep -qF "$uninstall_key" "$WINEPREFIX/system.reg"
check "the registered uninstaller is not the installed one" \
  grep -qF '"QuietUninstallString"="\"C:\\Program Files\\KSeF\\Odinstaluj.exe\" /S"' \
  "$WINEPREFIX/system.reg"

echo "-- the installed program imports a table"
mkdir -p "$tmp/work" "$tmp/26"
cp "$data/purchases-table.txt" "$tmp/work/OLD.pas"
prefix_windows="Z:${tmp//\//\\}\\26\\KSeF"
# Qt names the plugins it loads (WINEQT_ reaches the program as QT_).
(cd "$tmp/work" && WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 \
  timeout 300 "$wine" "C:\\Program Files\\KSeF\\KSeF.exe" \
  x "$prefix_windows" 2612 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1) 2>/dev/null &
pid=$!
# Ticks come once a second and the import runs on the second; Qt's first
# start in a fresh prefix is slow on a loaded machine.
for _ in $(seq 1 600); do
  if [ -f "$tmp/26/KSeF-Z.OKS" ] && [ -f "$tmp/26/KSeF-Z.TXT" ] && [ ! -e "$tmp/26/KSeF.OKS" ]; then
    break
  fi
  running || break
  sleep 0.2
done
check "the program ended early: $(grep -v '^qt\.' "$tmp/out.log")" running
check "the register differs from the expected bytes" cmp "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks"
check "the hint list differs from the expected bytes" cmp "$tmp/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  check "the installed $plugin was not loaded" \
    grep -qF "\"C:/Program Files/KSeF/$plugin\" loaded library" "$tmp/out.log"
done
timeout 30 "$wineserver" -k || true
wait "$pid" 2>/dev/null || true
pid=
wine_settled
check "the program changed KSeF.INI" cmp -s "$tmp/KSeF.INI" "$program_files/KSeF.INI"

echo "-- the silent uninstaller"
status=0
timeout 180 "$wine" "C:\\Program Files\\KSeF\\Odinstaluj.exe" /S >"$tmp/uninstall.log" 2>&1 || status=$?
wine_settled
check "the uninstaller answered $status" [ "$status" -eq 0 ]
left="(the folder is gone)"
[ -d "$program_files" ] && left=$(cd "$program_files" && find . -mindepth 1 | sed 's|^\./||' | sort)
check "the uninstaller left or took other files than KSeF.INI: $left" [ "$left" = "KSeF.INI" ]
check "the uninstaller changed KSeF.INI" cmp -s "$tmp/KSeF.INI" "$program_files/KSeF.INI"
check "the Start-menu entry is left" [ ! -e "$start_menu/KSeF.lnk" ]
check "the uninstaller is still registered" bash -c '! grep -qF "$1" "$2"' _ "$uninstall_key" "$WINEPREFIX/system.reg"

[ $fail -eq 0 ] && echo "installer, program and uninstaller as expected"
exit $fail
