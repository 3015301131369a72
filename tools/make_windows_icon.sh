#!/usr/bin/env bash
# Makes packaging/windows/KSeF.ico, the icon of KSeF.exe and of its installer,
# from the Linux icon's drawing (packaging/linux/ksef.svg): the sizes Windows
# asks for in its lists, menus and Explorer, the largest PNG-compressed.
# Run it after a change of the drawing and commit the icon it makes.
# Usage: bash tools/make_windows_icon.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64; do
  rsvg-convert -w "$size" -h "$size" "$root/packaging/linux/ksef.svg" -o "$tmp/$size.png"
  pngs+=("$tmp/$size.png")
done
rsvg-convert -w 256 -h 256 "$root/packaging/linux/ksef.svg" -o "$tmp/256.png"
icotool -c -o "$root/packaging/windows/KSeF.ico" "${pngs[@]}" -r "$tmp/256.png"
icotool -l "$root/packaging/windows/KSeF.ico"
