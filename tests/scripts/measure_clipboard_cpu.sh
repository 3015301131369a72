#!/usr/bin/env bash
# Measures the program's CPU time over 10 s with an empty X11 clipboard and
# with 20 MB of ordinary text on it (a large range copied in another program:
# it mentions KSeF but is no table), and prints both figures. The one read
# after the text arrives is counted apart.
# Usage: bash measure_clipboard_cpu.sh <path of KSeF> [seconds]
set -euo pipefail
exe=$(realpath "$1")
seconds=${2:-10}
for tool in Xvfb xclip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

tmp=$(mktemp -d)
xvfb= pid= owner=
cleanup() {
  for p in $owner $pid $xvfb; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }

mkdir -p "$tmp/work" "$tmp/26"
cd "$tmp/work"
"$exe" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!

ticks_per_second=$(getconf CLK_TCK)
cpu() { # user + system time of the program, in clock ticks
  [ -r "/proc/$pid/stat" ] || { echo "the program ended:"; cat "$tmp/out.log"; exit 1; } >&2
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
seconds_of() { awk -v t="$1" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }'; }
measure() { # seconds -> CPU seconds used meanwhile
  local before after
  before=$(cpu)
  sleep "$1"
  after=$(cpu)
  seconds_of $((after - before))
}

wait_for_start_up "$pid" "$tmp/out.log" >&2 || exit 1
empty=$(measure "$seconds")

# 20 MB of spreadsheet-like lines, owned by another program (xclip).
line=$'Faktura KSeF\tpozycja\t1 234,56\t23%\tuwagi do pozycji w arkuszu kalkulacyjnym'
{ yes "$line" || true; } | head -c 20000000 >"$tmp/big.txt"
xclip -selection clipboard -i -loops 0 "$tmp/big.txt" 2>/dev/null &
owner=$!
first=$(measure 3)
full=$(measure "$seconds")

echo "CPU seconds in ${seconds} s: empty clipboard $empty, 20 MB of text $full" \
  "(its first read, within 3 s: $first)"
