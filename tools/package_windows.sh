#!/usr/bin/env bash
# What our Windows users install, made from a cross-built KSeF.exe:
#   <out>/KSeF/                 the portable folder: the program, the Qt DLLs it
#                               loads, the windows platform and style plugins and
#                               the MinGW runtime, all stripped
#   <out>/KSeF.zip              the same folder zipped
#   <out>/KSeF-instalator.exe   the installer (packaging/windows/KSeF.nsi)
# The DLLs are gathered as windeployqt would: every DLL that the program and
# the plugins import, and that Windows itself does not bring, is taken from the
# toolkit or from Debian's MinGW-w64, following their imports in turn.
# Usage: bash tools/package_windows.sh <folder holding KSeF.exe> <toolkit prefix> <out folder>
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 <folder holding KSeF.exe> <toolkit prefix> <out folder>"; exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
built=$(realpath "$1")
toolkit=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
folder=$out/KSeF

objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip
for tool in "$objdump" "$strip" zip makensis; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)"; exit 1; }
done
[ -f "$built/KSeF.exe" ] || { echo "no KSeF.exe in $built"; exit 1; }

# Windows' own DLLs are those that Wine brings as well, and the API sets
# (api-ms-win-*, ext-ms-*), which Windows maps onto its DLLs by name; a DLL
# found neither there nor in our sources would be missing on the user's computer.
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$windows_dlls" ] || { echo "wine64 is missing (tools/setup.sh installs it)"; exit 1; }
runtime_dirs=()
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  runtime_dirs+=("$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")")")")
done
search_dirs=("$built" "$toolkit/bin" "${runtime_dirs[@]}")

find_in() { # dir name: the file in dir whose name matches, ignoring case
  find "$1" -maxdepth 1 -type f -iname "$2" -print -quit 2>/dev/null
}

rm -rf "$folder" "$out/KSeF.zip" "$out/KSeF-instalator.exe"
mkdir -p "$folder/platforms" "$folder/styles"
cp "$built/KSeF.exe" "$folder/"
cp "$toolkit/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$toolkit/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

# Imports to follow, breadth first; each DLL found goes beside the program.
queue=("$folder/KSeF.exe" "$folder/platforms/qwindows.dll" "$folder/styles/qwindowsvistastyle.dll")
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r name; do
    key=${name,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    found=
    for dir in "${search_dirs[@]}"; do
      found=$(find_in "$dir" "$name")
      [ -n "$found" ] && break
    done
    if [ -n "$found" ]; then
      [ -f "$folder/$(basename "$found")" ] || cp "$found" "$folder/"
      queue+=("$folder/$(basename "$found")")
    elif [[ $key != api-ms-win-* && $key != ext-ms-* ]] &&
      [ -z "$(find_in "$windows_dlls" "$name")" ]; then
      echo "$(basename "$file") needs $name, which is neither in Windows nor in $toolkit/bin"
      exit 1
    fi
  done < <("$objdump" -p "$file" | sed -n 's/^\tDLL Name: //p')
done

find "$folder" -type f -iname '*.exe' -o -type f -iname '*.dll' | while IFS= read -r f; do
  "$strip" --strip-unneeded "$f"
done

(cd "$out" && zip -q -r -9 -X KSeF.zip KSeF)

bash "$root/tools/make_installer.sh" "$folder" "$out/KSeF-instalator.exe"

echo "portable folder: $folder ($(du -sh "$folder" | cut -f1))"
echo "zip: $out/KSeF.zip ($(du -h "$out/KSeF.zip" | cut -f1))"
echo "installer: $out/KSeF-instalator.exe ($(du -h "$out/KSeF-instalator.exe" | cut -f1))"
