#!/usr/bin/env bash
# The real program on Qt's offscreen platform, started in a folder whose
# OLD.pas holds the sample purchase table: by its third tick it has written
# the purchase register and its hint list exactly as expected.
# Usage: bash test_import_offscreen.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
data="$src/tests/data"
tmp=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/work" "$tmp/26"
cp "$data/purchases-table.txt" "$tmp/work/OLD.pas"
cd "$tmp/work"
QT_QPA_PLATFORM=offscreen "$exe" x "$tmp/26/KSeF" 2612 3330007771 "Firma Testowa" \
  >"$tmp/out.log" 2>&1 &
pid=$!

# Ticks come once a second; the import runs on the second. Allow a slow
# machine. Both files are renamed into place whole, the register last.
for _ in $(seq 1 600); do
  if [ -f "$tmp/26/KSeF-Z.OKS" ] && [ -f "$tmp/26/KSeF-Z.TXT" ]; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended early:"; cat "$tmp/out.log"; exit 1
  fi
  sleep 0.2
done

fail=0
if ! cmp "$tmp/26/KSeF-Z.OKS" "$data/purchases-register-z.oks"; then
  echo "register differs from the expected bytes"; fail=1
fi
if ! cmp "$tmp/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt"; then
  echo "hint list differs:"; diff <(iconv -f CP1250 -t UTF-8 "$tmp/26/KSeF-Z.TXT") \
    <(iconv -f CP1250 -t UTF-8 "$data/purchases-hints-z.txt") || true
  fail=1
fi
if [ -e "$tmp/26/KSeF.OKS" ]; then echo "the temporary register file was left behind"; fail=1; fi
if [ -e "$tmp/26/KSeF-S.OKS" ]; then echo "a sales register appeared"; fail=1; fi
if ! kill -0 "$pid" 2>/dev/null; then echo "the program did not keep running"; fail=1; fi
[ $fail -eq 0 ] && echo "register and hint list as expected"
exit $fail
