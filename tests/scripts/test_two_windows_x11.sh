#!/usr/bin/env bash
# Two windows of the real program on one company, each on an X display of its
# own, so that only the first sees the table copied there. The first imports
# it; then "Zaznacz" is clicked in the second, which loaded the register
# before the import. The register must keep the imported entries.
# Usage: bash test_two_windows_x11.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
data="$src/tests/data"
for tool in Xvfb xclip xdotool iconv; do
  if ! command -v "$tool" >/dev/null; then echo "$tool is not installed"; exit 1; fi
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
mkdir -p "$tmp/x1" "$tmp/x2"
start_xvfb "$tmp/x1" || { echo "Xvfb did not start"; exit 1; }
first=$DISPLAY
pids+=("$xvfb")
start_xvfb "$tmp/x2" || { echo "Xvfb did not start"; exit 1; }
second=$DISPLAY
pids+=("$xvfb")

mkdir -p "$tmp/26" "$tmp/first" "$tmp/second"
cp "$data/register-z.oks" "$tmp/26/KSeF-Z.OKS" # three purchases, one of them marked
windows=()
for w in first second; do
  display=$first
  [ $w = second ] && display=$second
  (cd "$tmp/$w" && DISPLAY=$display exec "$exe" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" \
    >"$tmp/$w.log" 2>&1) &
  pids+=($!)
  windows+=($!)
done
# Both past the first tick's start-up: both have loaded the three purchases.
DISPLAY=$first wait_for_start_up "${windows[0]}" "$tmp/first.log" || exit 1
DISPLAY=$second wait_for_start_up "${windows[1]}" "$tmp/second.log" || exit 1

# Only the first window sees the six sample purchases, three of them new.
iconv -f CP1250 -t UTF-8 "$data/purchases-table.txt" | DISPLAY=$first xclip -selection clipboard -i
# The hint list is written first, then the register, each renamed into place.
for _ in $(seq 1 300); do
  [ -f "$tmp/26/KSeF-Z.TXT" ] && [ "$(stat -c %s "$tmp/26/KSeF-Z.OKS")" -eq 1200 ] && break
  sleep 0.2
done
[ -f "$tmp/26/KSeF-Z.TXT" ] || { echo "the first window imported nothing"; cat "$tmp/first.log"; exit 1; }
[ "$(stat -c %s "$tmp/26/KSeF-Z.OKS")" -eq 1200 ] || { echo "the import did not give 6 entries"; exit 1; }

# "Zaznacz" in the second window: the button stands over the heading of the
# name column, two thirds across it; the window is at 1,1 without a window
# manager, the sheet 1024 - 29 - 13 - 6 - 1 pixels high.
read -r x y < <(awk 'BEGIN {
  s = (1024 - 29 - 13 - 6 - 1) / 560
  left = 92 * s + (156 * s - 90) * 2 / 3
  top = 31 * s / 3 + (17.33 * s - 24) / 2
  printf "%d %d\n", 1 + 6 + 3 + left + 45, 1 + 6 + 3 + top + 12 }')
DISPLAY=$second xdotool mousemove "$x" "$y" click 1
# The import kept the mark: the second window's save is the one that clears it.
marks() { od -An -tu1 -j199 -w200 -v "$tmp/26/KSeF-Z.OKS" | awk '{ s += $1 } END { print s + 0 }'; }
for _ in $(seq 1 300); do
  [ "$(marks)" -eq 0 ] && break
  sleep 0.2
done

fail=0
size=$(stat -c %s "$tmp/26/KSeF-Z.OKS")
[ "$size" -eq 1200 ] || { echo "the register has $size bytes after the second window saved, not 6 entries"; fail=1; }
marks=$(marks)
[ "$marks" -eq 0 ] || { echo "the marks were not cleared ($marks left)"; fail=1; }
lines=$(grep -c . "$tmp/26/KSeF-Z.TXT")
[ "$lines" -eq 6 ] || { echo "the hint list has $lines lines"; fail=1; }
for p in "${windows[@]}"; do
  kill -0 "$p" 2>/dev/null || { echo "a window ended by itself"; fail=1; }
done
[ $fail -eq 0 ] && echo "the second window's save kept the first window's import"
exit $fail
