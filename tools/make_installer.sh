#!/usr/bin/env bash
# The Windows installer (packaging/windows/KSeF.nsi) of a portable folder made
# by tools/package_windows.sh: every file of the folder is installed, and the
# uninstaller removes exactly those. Further makensis options (-DNAME=value)
# are passed on; the installer test makes a variant with them.
# Usage: bash tools/make_installer.sh <portable folder> <installer to write> [makensis options]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <portable folder> <installer to write> [makensis options]"; exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(realpath "$1")
installer=$(realpath -m "$2")
shift 2
command -v makensis >/dev/null || { echo "makensis is missing (tools/setup.sh installs it)"; exit 1; }
[ -f "$folder/KSeF.exe" ] || { echo "no KSeF.exe in $folder"; exit 1; }

# The installer's lists: the files unpacked into the staging folder, every
# file by its path in the folder, the subfolders (deepest last).
version=$(sed -n 's/^project(KSeF VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ $version =~ ^[0-9]+\.[0-9]+$ ]] || { echo "no version x.y in CMakeLists.txt's project()"; exit 1; }
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
{
  echo 'SetOutPath "$INSTDIR\${STAGE}"'
  find "$folder" -maxdepth 1 -type f | sort | sed 's/.*/File "&"/'
  for sub in $(cd "$folder" && find . -mindepth 1 -type d | sed 's|^\./||' | sort); do
    echo "SetOutPath \"\$INSTDIR\\\${STAGE}\\${sub//\//\\}\""
    find "$folder/$sub" -maxdepth 1 -type f | sort | sed 's/.*/File "&"/'
  done
} >"$lists/in.nsh"
(cd "$folder" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r f; do
  echo "\${KSEF_FILE} \"${f//\//\\}\""
done >"$lists/files.nsh"
(cd "$folder" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while IFS= read -r d; do
  echo "\${KSEF_FOLDER} \"${d//\//\\}\""
done >"$lists/folders.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DOUTFILE="$installer" -DVERSION="$version" \
  -DICON="$root/packaging/windows/KSeF.ico" -DFILES_IN="$lists/in.nsh" \
  -DFILES="$lists/files.nsh" -DFOLDERS="$lists/folders.nsh" "$@" "$root/packaging/windows/KSeF.nsi"
