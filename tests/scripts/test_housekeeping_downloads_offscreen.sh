#!/usr/bin/env bash
# The real program on Qt's offscreen platform, watching the download folder of
# a private home, while this script writes there as downloaders do:
# - an invoice PDF under its final name, three blocks of 40000 bytes, a pause
#   of 2.5 s, then the rest (command-line downloaders, network folders): it is
#   filed whole, never the part written before the pause;
# - fifteen invoice PDFs saved within 1.5 s: every one is filed, none archived.
# Usage: bash test_housekeeping_downloads_offscreen.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
tmp=$(mktemp -d)
pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A home of its own: its Downloads is the program's download folder.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config"
dl="$HOME/Downloads"
mkdir -p "$dl" "$XDG_CONFIG_HOME" "$tmp/prog" "$tmp/work" "$tmp/26"
cp "$exe" "$tmp/prog/KSeF"
cd "$tmp/work"
QT_QPA_PLATFORM=offscreen "$tmp/prog/KSeF" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" \
  >"$tmp/out.log" 2>&1 &
pid=$!
alive() { kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; fail "the program ended"; }; }
# Waits up to a minute for a condition, as long as the program runs.
wait_until() {
  for _ in $(seq 1 300); do
    if eval "$1"; then return 0; fi
    alive
    sleep 0.2
  done
  return 1
}
# The company's window lock, taken at the first tick.
wait_until '[ -f "$tmp/26/KSeF.OKN" ]' || fail "the program did not start"

# An invoice PDF of about the given size.
make_pdf() { # file bytes
  { printf '%%PDF-1.7\n'; head -c "$2" /dev/urandom; printf '\n%%%%EOF\n'; } >"$1"
}
filed="$tmp/26/KSeF/11" # the default layout: the month of the invoice

# Three blocks, a pause, the rest: one file written through one handle.
name=5213017228-20261120-77ff66ee55dd-ac.pdf
upper=5213017228-20261120-77FF66EE55DD-AC.PDF
make_pdf "$tmp/invoice.pdf" 200000
exec 3>"$dl/$name"
for block in 0 1 2; do
  dd if="$tmp/invoice.pdf" bs=40000 skip=$block count=1 status=none >&3
done
sleep 2.5 # the downloader's pause itself
tail -c +120001 "$tmp/invoice.pdf" >&3
exec 3>&-
wait_until '[ -f "$filed/$upper" ] && [ ! -e "$dl/$name" ]' ||
  fail "not filed: $(ls -lR "$tmp/26" "$dl" 2>&1)"
cmp "$filed/$upper" "$tmp/invoice.pdf" ||
  fail "filed $(stat -c %s "$filed/$upper") of $(stat -c %s "$tmp/invoice.pdf") bytes"

# Fifteen within 1.5 s, 20 to 200 KB each.
for i in $(seq 1 15); do
  number=$(printf '5213017228-20261120-%012X-01' "$i")
  make_pdf "$tmp/$number.PDF" $((8000 + 12000 * i))
done
for i in $(seq 1 15); do
  number=$(printf '5213017228-20261120-%012X-01' "$i")
  cp "$tmp/$number.PDF" "$dl/$number.pdf"
  sleep 0.1
done
wait_until '[ -z "$(ls -A "$dl" | grep -v "^old-KSeF$")" ]' ||
  fail "left in the download folder: $(ls -A "$dl")"
[ ! -e "$dl/old-KSeF" ] || fail "archived unfiled: $(ls "$dl/old-KSeF")"
for i in $(seq 1 15); do
  number=$(printf '5213017228-20261120-%012X-01' "$i")
  cmp "$filed/$number.PDF" "$tmp/$number.PDF" || fail "$number not filed whole"
done
alive
echo "a paused download and a burst of fifteen filed whole, none archived"
