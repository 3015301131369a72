#!/usr/bin/env bash
# The real program under Xvfb: another program (xclip) puts a KSeF table on
# the X11 clipboard, in Unicode as a browser does, while the program runs; the
# program imports it into the register and hint list and empties the clipboard.
# A table copied while the import is paused is imported when it resumes.
# Usage: bash test_import_x11_clipboard.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
data="$src/tests/data"
for tool in Xvfb xclip xdotool iconv; do
  if ! command -v "$tool" >/dev/null; then echo "$tool is not installed"; exit 1; fi
done

tmp=$(mktemp -d)
xvfb=
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }

mkdir -p "$tmp/work" "$tmp/26"
cd "$tmp/work" # no OLD.pas: the clipboard is the only source
"$exe" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!

# Waits until the command succeeds, at most the seconds given.
wait_until() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended:"; cat "$tmp/out.log"; exit 1; fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# The register and its hint list are written under temporary names and
# renamed, the hint list first.
purchases_written() {
  cmp -s "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks" &&
    cmp -s "$tmp/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt"
}
sales_written() {
  [ -f "$tmp/26/KSeF-S.TXT" ] && [ "$(stat -c %s "$tmp/26/KSeF-S.OKS" 2>/dev/null)" = 800 ]
}

wait_for_window || { echo "no window past its start-up"; exit 1; }
fail=0

# Another company's sales pause the import ("xS" at the end of the caption);
# a table copied meanwhile stays on the clipboard until a click on the sheet
# resumes the import.
LC_ALL=C sed 's/3330007771-/9999999999-/g' "$data/sales-table.txt" | iconv -f CP1250 -t UTF-8 |
  xclip -selection clipboard -i
for _ in $(seq 1 300); do
  case "$(caption)" in *xS) break;; esac
  sleep 0.2
done
case "$(caption)" in *xS) ;; *) echo "the import did not pause: [$(caption)]"; exit 1;; esac
iconv -f CP1250 -t UTF-8 "$data/purchases-table.txt" | xclip -selection clipboard -i
wait_for_clipboard "$(iconv -f CP1250 -t UTF-8 "$data/purchases-table.txt")" 30 ||
  { echo "the purchase table did not reach the clipboard"; exit 1; }
wait_ticks 3 || exit 1 # three looks at the clipboard while paused
if [ -e "$tmp/26/KSeF-Z.TXT" ]; then echo "imported while paused"; fail=1; fi
xdotool mousemove 100 500 click 1 # on the sheet

# Purchases, as UTF-8 text owned by another program.
if ! wait_until 60 purchases_written; then
  if [ ! -e "$tmp/26/KSeF-Z.TXT" ]; then echo "no purchase hint list after resuming"; exit 1; fi
  cmp "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks" || echo "purchase register differs"
  cmp "$tmp/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt" || echo "purchase hint list differs"
  fail=1
fi
wait_for_clipboard "" 30 || { echo "the clipboard was not emptied"; fail=1; }

# Sales of this company: the retail buyer keeps its whole name.
iconv -f CP1250 -t UTF-8 "$data/sales-table.txt" | xclip -selection clipboard -i
if ! wait_until 60 sales_written; then
  [ -f "$tmp/26/KSeF-S.TXT" ] || { echo "no sales hint list"; exit 1; }
fi
size=$(stat -c %s "$tmp/26/KSeF-S.OKS" 2>/dev/null || echo 0)
[ "$size" -eq 800 ] || { echo "sales register has $size bytes, not 4 entries"; fail=1; }
grep -q "DETAL        ABCDEF012345-D1  $(printf 'Anna Zieli\xf1ska')" "$tmp/26/KSeF-S.TXT" ||
  { echo "retail buyer not as expected:"; iconv -f CP1250 -t UTF-8 "$tmp/26/KSeF-S.TXT"; fail=1; }
wait_for_clipboard "" 30 || { echo "the clipboard was not emptied"; fail=1; }
cmp "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks" || { echo "purchases changed"; fail=1; }

if ! kill -0 "$pid" 2>/dev/null; then echo "the program did not keep running"; fail=1; fi
[ $fail -eq 0 ] && echo "both tables imported from the X11 clipboard"
exit $fail
