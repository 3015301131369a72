#!/usr/bin/env bash
# What tools/package_windows.sh made, as our users meet it, under Wine:
# - the zip holds exactly the portable folder; KSeF.exe and the installer carry
#   the project's icon and version; KSeF.exe carries its application manifest
#   (asInvoker, Common Controls 6, per-monitor DPI awareness v2, Windows 10
#   and 11), well-formed XML as Windows demands before it starts a program;
# - the silent installer, by default, installs for the user alone: the user's
#   own programs folder, the user's Start menu (the demo entry), the uninstall
#   key under HKCU with version, publisher and icon; a KSeF.INI put there
#   beforehand stays as it was;
# - the installed KSeF.exe starts on a display (Xvfb, the shipped windows
#   platform plugin) and imports a table; started without a company it
#   touches no file; the menu entry's demo imports its table in a fresh
#   folder of the user's temporary folder and says DEMO in its caption;
# - an install or uninstall while KSeF.exe runs fails with exit code 32 and
#   replaces or removes nothing; once it has ended, the install replaces every
#   file;
# - the silent uninstaller removes the program and keeps KSeF.INI;
# - /D= installs into the folder it names; a drive's root is refused with
#   exit code 161 and nothing written;
# - /ALLUSERS installs into Program Files under HKLM: the installer sets the
#   folder's rights and lets users write KSeF.INI alone, through icacls.exe,
#   whose command lines a stand-in records (Wine keeps no rights); an icacls
#   that fails leaves nothing installed;
# - beside that installation for all users, a silent run updates it as an
#   administrator, and otherwise (a variant of the installer that takes its
#   user for no administrator, as Wine's user always is one) ends with exit
#   code 740 and installs nothing: never a second copy for the user.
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
for tool in wrestool icotool xmllint; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)"; exit 1; }
done
version=$(sed -n 's/^project(KSeF VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

tmp=$(mktemp -d)
xvfb=
pid=
# icacls.exe is the stand-in's (below), not Wine's.
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;icacls.exe=n"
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
# run_exit <log> <program> [arguments]: the exit code of a Wine program.
run_exit() {
  local log=$1 status=0
  shift
  timeout 180 "$wine" "$@" >"$log" 2>&1 || status=$?
  echo "$status"
}
# The files of a folder with their inodes: a file replaced gets a new one.
inodes() { (cd "$1" && find . -type f -printf '%i %p\n' | sort -k2); }
# The files of a folder, KSeF.INI aside, not replaced since $tmp/before.txt.
not_replaced() { # folder
  join -1 2 -2 2 <(sort -k2 "$tmp/before.txt") <(inodes "$1" | sort -k2) |
    awk '$2 == $3 && $1 != "./KSeF.INI" { print $1 }'
}
# The registry text of a key in a hive file.
reg_key() { # hive key, as the hive writes it
  KEY="[$2]" awk 'index($0, ENVIRON["KEY"]) == 1 { on = 1; next } /^\[/ { on = 0 } on' "$1"
}
registered() { [ -n "$(reg_key "$1" "$uninstall_key")" ]; } # hive
not_registered() { [ -z "$(reg_key "$1" "$uninstall_key")" ]; } # hive
# Ends the program started in the background, and Wine's processes with it.
end_program() {
  timeout 30 "$wineserver" -k || true
  wait "$pid" 2>/dev/null || true
  pid=
  wine_settled
}
# Waits for a file and no leftover of the save that makes it.
wait_for_register() { # folder
  for _ in $(seq 1 600); do
    if [ -f "$1/KSeF-Z.OKS" ] && [ -f "$1/KSeF-Z.TXT" ] && [ ! -e "$1/KSeF.OKS" ]; then
      return 0
    fi
    running || return 1
    sleep 0.2
  done
  return 1
}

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

echo "-- the icon and the version of KSeF.exe and of the installer"
icons() { icotool -l "$1" | sed 's/--index=[0-9]* //'; }
# The strings of a version resource, one a line (key, then value).
version_strings() {
  wrestool -x --raw --type=version "$1" | iconv -c -f UTF-16LE -t UTF-8 | tr '\0' '\n' | grep -v '^$'
}
value_of() { grep -A1 "$1\$" "$2" | sed -n 2p; } # key file
for exe in "$out/KSeF/KSeF.exe" "$out/KSeF-instalator.exe"; do
  name=$(basename "$exe")
  rm -f "$tmp/icon.ico"
  wrestool -x --type=group_icon "$exe" >"$tmp/icon.ico" 2>/dev/null || true
  check "$name carries another icon than packaging/windows/KSeF.ico" \
    diff <(icons "$root/packaging/windows/KSeF.ico") <(icons "$tmp/icon.ico" 2>/dev/null)
  version_strings "$exe" >"$tmp/version.txt" || true
  for key in FileVersion ProductVersion; do
    check "$name: $key is not $version: $(value_of $key "$tmp/version.txt")" \
      [ "$(value_of $key "$tmp/version.txt")" = "$version" ]
  done
  check "$name: the publisher is $(value_of CompanyName "$tmp/version.txt")" \
    [ "$(value_of CompanyName "$tmp/version.txt")" = "ORV Systemy Księgowe" ]
done
check "KSeF.exe's icon is not IDI_ICON1, which Qt gives its windows" \
  grep -q -- "--name='IDI_ICON1'" <(wrestool -l --type=group_icon "$out/KSeF/KSeF.exe")
version_strings "$out/KSeF/KSeF.exe" >"$tmp/version.txt"
check "KSeF.exe's description is $(value_of FileDescription "$tmp/version.txt")" \
  [ "$(value_of FileDescription "$tmp/version.txt")" = "KSeF – import listy faktur do rejestrów programu ORV" ]

echo "-- the application manifest of KSeF.exe"
# Resource 1 of type 24 (RT_MANIFEST), the one Windows reads as it starts
# the program.
wrestool -x --raw --type=24 --name=1 "$out/KSeF/KSeF.exe" >"$tmp/manifest.xml" 2>/dev/null || true
if ! xmllint --noout "$tmp/manifest.xml" 2>"$tmp/manifest.err"; then
  echo "FAIL: KSeF.exe carries no well-formed manifest: $(cat "$tmp/manifest.err")"; fail=1
fi
manifest() { # XPath of a string, by local names: the manifest's namespaces vary
  xmllint --xpath "string($1)" "$tmp/manifest.xml" 2>/dev/null
}
el() { echo "*[local-name()='$1']"; }
level="//$(el requestedExecutionLevel)/@level"
check "the manifest does not run KSeF.exe as the invoker: $(manifest "$level")" \
  [ "$(manifest "$level")" = asInvoker ]
controls="//$(el dependentAssembly)/$(el assemblyIdentity)[@name='Microsoft.Windows.Common-Controls']"
check "the manifest does not ask for Common Controls 6: $(manifest "$controls/@version")" \
  [ "$(manifest "$controls/@version")" = 6.0.0.0 ]
check "the Common Controls' key is not Microsoft's: $(manifest "$controls/@publicKeyToken")" \
  [ "$(manifest "$controls/@publicKeyToken")" = 6595b64144ccf1df ]
check "the manifest's DPI awareness is $(manifest "//$(el dpiAwareness)")" \
  [ "$(manifest "//$(el dpiAwareness)")" = PerMonitorV2 ]
check "the manifest's DPI awareness before Windows 10 (1607) is $(manifest "//$(el dpiAware)")" \
  [ "$(manifest "//$(el dpiAware)")" = true/pm ]
check "the manifest names $(manifest "count(//$(el supportedOS))") Windows versions, not 1" \
  [ "$(manifest "count(//$(el supportedOS))")" = 1 ]
check "the manifest's Windows is not 10 and 11: $(manifest "//$(el supportedOS)/@Id")" \
  [ "$(manifest "//$(el supportedOS)/@Id")" = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" ]
check "the manifest's version is $(manifest "/*/$(el assemblyIdentity)/@version")" \
  [ "$(manifest "/*/$(el assemblyIdentity)/@version")" = "$version.0.0" ]

start_xvfb "$tmp"
if ! timeout 120 "$wine" wineboot --init >"$tmp/wineboot.log" 2>&1; then
  echo "Wine could not set up its prefix:"; cat "$tmp/wineboot.log"; exit 1
fi
wine_settled

user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
home_windows="C:\\users\\$user"
mine="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/KSeF"
mine_windows="$home_windows\\AppData\\Local\\Programs\\KSeF"
my_menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
all="$WINEPREFIX/drive_c/Program Files/KSeF"
all_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KSeF'

# The user's settings from an earlier installation: CP1250, CRLF.
mkdir -p "$mine"
printf '\r\n  123456789  E:\\Pobrane\\\r\n  3330007771  3\r\n' >"$tmp/KSeF.INI"
cp "$tmp/KSeF.INI" "$mine/KSeF.INI"

echo "-- the silent installer, for the user alone"
status=$(run_exit "$tmp/install.log" "$out/KSeF-instalator.exe" /S)
wine_settled
check "the installer answered $status" [ "$status" -eq 0 ]
while IFS= read -r f; do
  check "$f was not installed as shipped" cmp -s "$out/KSeF/$f" "$mine/$f"
done < <(cd "$out/KSeF" && find . -type f | sed 's|^\./||')
check "the uninstaller is missing" [ -f "$mine/Odinstaluj.exe" ]
left=$(cd "$mine" && find . -mindepth 1 -name '~*')
check "the installer left its staging folders: $left" [ -z "$left" ]
check "the installer changed the user's KSeF.INI" cmp -s "$tmp/KSeF.INI" "$mine/KSeF.INI"
check "something went to Program Files" [ ! -e "$all" ]
check "no Start-menu entry of the user's" [ -f "$my_menu/KSeF (demo).lnk" ]
check "the Start-menu entry does not start the installed program" \
  grep -qxF "$mine_windows\\KSeF.exe" <(strings -a "$my_menu/KSeF (demo).lnk" 2>/dev/null)
check "the Start-menu entry does not start the demo" \
  grep -qxF -- "--demo" <(strings -el "$my_menu/KSeF (demo).lnk" 2>/dev/null)
reg_key "$WINEPREFIX/user.reg" "$uninstall_key" >"$tmp/key.txt"
check "the uninstaller is not registered under HKCU" [ -s "$tmp/key.txt" ]
check "something was registered under HKLM" not_registered "$WINEPREFIX/system.reg"
mine_reg=${mine_windows//\\/\\\\}
for line in "\"DisplayVersion\"=\"$version\"" '"Publisher"="ORV Systemy Ksi\x119gowe"' \
  "\"DisplayIcon\"=\"$mine_reg\\\\KSeF.exe,0\"" \
  "\"QuietUninstallString\"=\"\\\"$mine_reg\\\\Odinstaluj.exe\\\" /S\""; do
  check "the uninstall key lacks $line" grep -qxF "$line" "$tmp/key.txt"
done

echo "-- the installed program imports a table"
mkdir -p "$tmp/work" "$tmp/26"
cp "$data/purchases-table.txt" "$tmp/work/OLD.pas"
prefix_windows="Z:${tmp//\//\\}\\26\\KSeF"
# Qt names the plugins it loads (WINEQT_ reaches the program as QT_).
(cd "$tmp/work" && WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 \
  timeout 300 "$wine" "$mine_windows\\KSeF.exe" \
  x "$prefix_windows" 2612 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1) 2>/dev/null &
pid=$!
# Ticks come once a second and the import runs on the second; Qt's first
# start in a fresh prefix is slow on a loaded machine.
wait_for_register "$tmp/26" || true
check "the program ended early: $(grep -v '^qt\.' "$tmp/out.log")" running
check "the register differs from the expected bytes" cmp "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks"
check "the hint list differs from the expected bytes" cmp "$tmp/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  check "the installed $plugin was not loaded" \
    grep -qiF "\"${mine_windows//\\//}/$plugin\" loaded library" "$tmp/out.log"
done

echo "-- an upgrade and an uninstall while the program runs"
inodes "$mine" >"$tmp/before.txt"
status=$(run_exit "$tmp/busy-install.log" "$out/KSeF-instalator.exe" /S)
check "the installer over the running program answered $status, not 32" [ "$status" -eq 32 ]
# The uninstaller's copy in place answers for itself.
status=$(run_exit "$tmp/busy-uninstall.log" "$mine_windows\\Odinstaluj.exe" /S "_?=$mine_windows")
check "the uninstaller beside the running program answered $status, not 32" [ "$status" -eq 32 ]
check "the program ended meanwhile" running
check "a file was replaced or removed while the program ran" diff "$tmp/before.txt" <(inodes "$mine")
check "the uninstall key went while the program ran" registered "$WINEPREFIX/user.reg"
end_program
check "the program changed KSeF.INI" cmp -s "$tmp/KSeF.INI" "$mine/KSeF.INI"
status=$(run_exit "$tmp/install2.log" "$out/KSeF-instalator.exe" /S)
wine_settled
check "the installer after the program's end answered $status" [ "$status" -eq 0 ]
replaced=$(not_replaced "$mine")
check "files were not replaced: $replaced" [ -z "$replaced" ]
check "the installer changed the user's KSeF.INI" cmp -s "$tmp/KSeF.INI" "$mine/KSeF.INI"

echo "-- started without a company, the program touches no file"
mkdir -p "$tmp/bare"
cp "$data/purchases-table.txt" "$tmp/bare/OLD.pas"
inodes "$mine" >"$tmp/before.txt"
(cd "$tmp/bare" && timeout 300 "$wine" "$mine_windows\\KSeF.exe" >"$tmp/bare.log" 2>&1) 2>/dev/null &
pid=$!
window=
for _ in $(seq 1 600); do
  window=$(xdotool search --name 'Import danych KSeF' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  running || break
  sleep 0.2
done
check "no window without a company" [ -n "$window" ]
if [ -n "$window" ]; then
  check "the program without a company did not tick 3 times" wait_ticks 3 "$window"
fi
check "the program ended early: $(cat "$tmp/bare.log")" running
end_program
check "the program without a company wrote into the current folder: $(ls "$tmp/bare")" \
  [ "$(ls "$tmp/bare")" = "OLD.pas" ]
check "the program without a company wrote into its folder" diff "$tmp/before.txt" <(inodes "$mine")

echo "-- the menu entry's demo"
temp_windows=$(timeout 60 "$wine" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$(timeout 60 "$wine" winepath -u "$temp_windows" 2>/dev/null | tr -d '\r')
temp=${temp%/}
mkdir -p "$temp/ksef-demo/26"
echo "an earlier demo's register" >"$temp/ksef-demo/26/KSeF-Z.OKS"
(timeout 300 "$wine" "$mine_windows\\KSeF.exe" --demo >"$tmp/demo.log" 2>&1) 2>/dev/null &
pid=$!
for _ in $(seq 1 600); do
  [ -f "$temp/ksef-demo/26/KSeF-Z.TXT" ] && [ ! -e "$temp/ksef-demo/26/KSeF.OKS" ] && break
  running || break
  sleep 0.2
done
check "the demo imported no table: $(ls -R "$temp/ksef-demo" 2>&1)" [ -f "$temp/ksef-demo/26/KSeF-Z.TXT" ]
check "the demo's register is not made afresh" \
  bash -c '! grep -q "an earlier demo" "$1"' _ "$temp/ksef-demo/26/KSeF-Z.OKS"
check "the demo's caption does not say DEMO: $(caption "$(xdotool search --name 'Import danych' | head -n 1)")" \
  bash -c 'xdotool search --name "Import danych KSeF .* DEMO" >/dev/null'
end_program

echo "-- the silent uninstaller"
status=$(run_exit "$tmp/uninstall.log" "$mine_windows\\Odinstaluj.exe" /S)
wine_settled
check "the uninstaller answered $status" [ "$status" -eq 0 ]
left="(the folder is gone)"
[ -d "$mine" ] && left=$(cd "$mine" && find . -mindepth 1 | sed 's|^\./||' | sort)
check "the uninstaller left or took other files than KSeF.INI: $left" [ "$left" = "KSeF.INI" ]
check "the uninstaller changed KSeF.INI" cmp -s "$tmp/KSeF.INI" "$mine/KSeF.INI"
check "the Start-menu entry is left" [ ! -e "$my_menu/KSeF (demo).lnk" ]
check "the uninstaller is still registered" not_registered "$WINEPREFIX/user.reg"

echo "-- a folder given with /D="
status=$(run_exit "$tmp/given.log" "$out/KSeF-instalator.exe" /S '/D=C:\Apps\KSeF')
wine_settled
given="$WINEPREFIX/drive_c/Apps/KSeF"
check "the installer into C:\Apps\KSeF answered $status" [ "$status" -eq 0 ]
check "KSeF.exe is not in C:\Apps\KSeF" cmp -s "$out/KSeF/KSeF.exe" "$given/KSeF.exe"
check "the installer with /D= went into the user's own programs folder" [ ! -e "$mine/KSeF.exe" ]
check "the key under HKCU does not name C:\Apps\KSeF" \
  grep -qxF '"InstallLocation"="C:\\Apps\\KSeF"' <(reg_key "$WINEPREFIX/user.reg" "$uninstall_key")
status=$(run_exit "$tmp/given-uninstall.log" 'C:\Apps\KSeF\Odinstaluj.exe' /S)
wine_settled
check "the uninstaller of C:\Apps\KSeF answered $status" [ "$status" -eq 0 ]
check "the uninstaller of C:\Apps\KSeF left the folder: $(ls -A "$given" 2>&1)" [ ! -e "$given" ]
check "the installation in C:\Apps\KSeF is still registered" not_registered "$WINEPREFIX/user.reg"
# NSIS itself takes no root for /D= and would install into the default
# folder instead; the installer refuses it, as its folder page does.
ls -A "$WINEPREFIX/drive_c" | sort >"$tmp/root-before.txt"
for root_folder in 'C:\' 'C:' 'D:\'; do
  status=$(run_exit "$tmp/root.log" "$out/KSeF-instalator.exe" /S "/D=$root_folder")
  wine_settled
  check "the installer into $root_folder answered $status, not 161" [ "$status" -eq 161 ]
  check "the installer into $root_folder wrote into the drive's root" \
    diff "$tmp/root-before.txt" <(ls -A "$WINEPREFIX/drive_c" | sort)
  check "the installer into $root_folder installed into the default folder" [ ! -e "$mine/KSeF.exe" ]
  check "the installer into $root_folder registered itself" not_registered "$WINEPREFIX/user.reg"
done

echo "-- for all users: Program Files, HKLM, and KSeF.INI the one file users write"
# icacls.exe's stand-in writes its command line to C:\icacls.log and answers
# KSEF_ICACLS_ANSWER (0 unless set).
cat >"$tmp/icacls.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
int main(void) {
    FILE* log = _wfopen(L"C:\\icacls.log", L"ab");
    if (!log) return 99;
    fprintf(log, "%ls\n", GetCommandLineW());
    fclose(log);
    const char* answer = getenv("KSEF_ICACLS_ANSWER");
    return answer ? atoi(answer) : 0;
}
EOF
x86_64-w64-mingw32-gcc -O2 -o "$WINEPREFIX/drive_c/windows/system32/icacls.exe" "$tmp/icacls.c"
log="$WINEPREFIX/drive_c/icacls.log"

KSEF_ICACLS_ANSWER=5 run_exit "$tmp/refused.log" "$out/KSeF-instalator.exe" /S /ALLUSERS >"$tmp/status"
wine_settled
status=$(cat "$tmp/status")
check "the installer whose icacls failed answered $status" [ "$status" -ne 0 ]
installed=$( [ -d "$all" ] && cd "$all" && find . -mindepth 1 -not -name KSeF.INI | sort)
check "the installer whose icacls failed installed: $installed" [ -z "$installed" ]

rm -f "$log"
status=$(run_exit "$tmp/all.log" "$out/KSeF-instalator.exe" /S /ALLUSERS)
wine_settled
check "the installer for all users answered $status" [ "$status" -eq 0 ]
while IFS= read -r f; do
  check "$f was not installed for all users as shipped" cmp -s "$out/KSeF/$f" "$all/$f"
done < <(cd "$out/KSeF" && find . -type f | sed 's|^\./||')
check "no empty KSeF.INI for all users" bash -c '[ -f "$1" ] && [ ! -s "$1" ]' _ "$all/KSeF.INI"
expected_acl=$(
  cat <<'EOF'
"C:\windows\system32\icacls.exe" "C:\Program Files\KSeF" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX
"C:\windows\system32\icacls.exe" "C:\Program Files\KSeF\KSeF.INI" /grant *S-1-5-32-545:M
EOF
)
check "the rights were set otherwise: $(cat "$log" 2>/dev/null)" \
  bash -c '[ "$(tr -d "\r" <"$1")" = "$2" ]' _ "$log" "$expected_acl"
check "no Start-menu entry for all users" [ -f "$all_menu/KSeF (demo).lnk" ]
reg_key "$WINEPREFIX/system.reg" "$uninstall_key" >"$tmp/key.txt"
check "the uninstaller is not registered under HKLM" \
  grep -qxF '"InstallLocation"="C:\\Program Files\\KSeF"' "$tmp/key.txt"
check "the HKLM key lacks the version" grep -qxF "\"DisplayVersion\"=\"$version\"" "$tmp/key.txt"

echo "-- a silent run beside the installation for all users"
# As an administrator (Wine's user is one) it updates that installation.
inodes "$all" >"$tmp/before.txt"
status=$(run_exit "$tmp/update-all.log" "$out/KSeF-instalator.exe" /S)
wine_settled
check "the silent update for all users answered $status" [ "$status" -eq 0 ]
replaced=$(not_replaced "$all")
check "the silent update left files of the installation for all users: $replaced" [ -z "$replaced" ]
check "the silent update made a copy for the user" [ ! -e "$mine/KSeF.exe" ]
check "the silent update registered a copy for the user" not_registered "$WINEPREFIX/user.reg"
check "the silent update lost the key under HKLM" \
  grep -qxF '"InstallLocation"="C:\\Program Files\\KSeF"' <(reg_key "$WINEPREFIX/system.reg" "$uninstall_key")
# As a user who is no administrator it installs nothing and says why.
bash "$root/tools/make_installer.sh" "$out/KSeF" "$tmp/as-user.exe" -DACCOUNT_TYPE=User
inodes "$all" >"$tmp/before.txt"
status=$(run_exit "$tmp/as-user.log" "$tmp/as-user.exe" /S)
wine_settled
# 740 (ERROR_ELEVATION_REQUIRED) reaches Linux as its low byte, 228.
check "the silent run of a user beside the installation for all users answered $status, not 740" \
  [ "$status" -eq $((740 % 256)) ]
check "the silent run of a user made a copy for the user" [ ! -e "$mine/KSeF.exe" ]
check "the silent run of a user registered a copy for the user" not_registered "$WINEPREFIX/user.reg"
check "the silent run of a user changed the installation for all users" \
  diff "$tmp/before.txt" <(inodes "$all")

status=$(run_exit "$tmp/uninstall-all.log" "C:\\Program Files\\KSeF\\Odinstaluj.exe" /S)
wine_settled
check "the uninstaller for all users answered $status" [ "$status" -eq 0 ]
left="(the folder is gone)"
[ -d "$all" ] && left=$(cd "$all" && find . -mindepth 1 | sed 's|^\./||' | sort)
check "the uninstaller for all users left or took other files than KSeF.INI: $left" [ "$left" = "KSeF.INI" ]
check "the uninstaller for all users is still registered" not_registered "$WINEPREFIX/system.reg"
check "the Start-menu entry for all users is left" [ ! -e "$all_menu/KSeF (demo).lnk" ]

[ $fail -eq 0 ] && echo "installer, program and uninstaller as expected"
exit $fail
