#!/usr/bin/env bash
# The real program under Xvfb on a company with an imported purchase register.
# The user sets the download folder in the settings panel (typed without its
# closing separator); then this script plays the browser: it writes an invoice
# PDF as a ".part" file in pieces and renames it to its final name in lower-case
# hex, as some servers send it. The program files it under its upper-case name
# beside its register entry, reports it, shows the entry on the sheet of its
# month (a double click opens the filed PDF in the desktop's viewer, a stand-in
# that records what it is given), archives a second download of it, and leaves
# an old unfinished download alone.
# Usage: bash test_housekeeping_x11.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
data="$src/tests/data"
for tool in Xvfb xdotool xclip xdg-open file; do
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
fail() { echo "FAIL: $*" >&2; stop_test; }

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || fail "Xvfb did not start"
# A private desktop whose handler of PDF files records what it is asked to open.
stand_in_desktop "$tmp/opened" application/pdf

# The program in a folder of its own (KSeF.INI lives beside it); the company
# with its purchase register imported.
mkdir -p "$tmp/prog" "$tmp/26" "$tmp/work" "$tmp/Pobrane"
cp "$exe" "$tmp/prog/KSeF"
cp "$data/purchases-register-z.oks" "$tmp/26/KSeF-Z.OKS"
cd "$tmp/work"
"$tmp/prog/KSeF" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!

alive() { kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; fail "the program ended"; }; }
wait_for_window || fail "no window"
# Promptness is counted in the ticks that ran the housekeeping: a tick that
# comes while a filing lets messages through only moves the counter.
record_ticks "$pid" "$tmp/ticks.log"
idle_ticks_until() { # counter-before counter-at-the-event
  idle_ticks_since "$1" "$tmp/ticks.log" "$2"
}

# The settings panel: a click on L1 opens the editor with its text selected;
# the new folder is typed without its closing separator and confirmed.
p2x=$((166 + dx + 7))
p2y=$((141 + dy + 7))
click_at $((p2x + 6)) $((p2y + 8))
xdotool type --delay 20 "$tmp/Pobrane"
click_at $((p2x + 240)) $((p2y + 38)) # BBpot
saved() {
  ini=$(tr -d '\r' <"$tmp/prog/KSeF.INI" 2>/dev/null || true)
  grep -qx "  [0-9]*  $tmp/Pobrane" <<<"$ini" && grep -qx "  3330007771  1" <<<"$ini"
}
for _ in $(seq 1 300); do saved && break; sleep 0.2; done
grep -qx "  [0-9]*  $tmp/Pobrane" <<<"$ini" || fail "download folder not saved: [$ini]"
grep -qx "  3330007771  1" <<<"$ini" || fail "filing layout not saved: [$ini]"

# The browser: an empty file under the final name first, the content in a
# ".part" file piece by piece, each piece seen by the housekeeping of two
# ticks, then the rename.
name=5213017228-20261120-77ff66ee55dd-ac.pdf
upper=5213017228-20261120-77FF66EE55DD-AC.PDF
filed="$tmp/26/KSeF/11/$upper"
{ printf '%%PDF-1.7\n'; head -c 40000 /dev/urandom; printf '\n%%%%EOF\n'; } >"$tmp/invoice.pdf"
: >"$tmp/Pobrane/$name"
for piece in 0 1 2 3; do
  dd if="$tmp/invoice.pdf" bs=10000 skip=$piece count=1 status=none >>"$tmp/Pobrane/$name.part"
  wait_ticks 2 || fail "no ticks"
done
tail -c +40001 "$tmp/invoice.pdf" >>"$tmp/Pobrane/$name.part"
before=$(ticks_shown)
mv "$tmp/Pobrane/$name.part" "$tmp/Pobrane/$name"
for _ in $(seq 1 600); do
  [ -f "$filed" ] && [ ! -e "$tmp/Pobrane/$name" ] && break
  sleep 0.1
done
scans=$(idle_ticks_until "$before" "$(ticks_shown)")
[ -f "$filed" ] || fail "not filed: $(ls -R "$tmp/26" "$tmp/Pobrane")"
[ ! -e "$tmp/Pobrane/$name" ] || fail "the download is still there"
[ "$scans" -le 3 ] || fail "filed after $scans ticks: $(tr '\n' ' ' <"$tmp/ticks.log")"
cmp -s "$filed" "$tmp/invoice.pdf" || fail "the filed copy differs"
[ -z "$(ls -A "$tmp/Pobrane")" ] || fail "left in the download folder: $(ls -A "$tmp/Pobrane")"
alive

# The history, read as a user copies a line of it: click it, go to the end,
# Ctrl+C, and up line by line. The work that a filing or an archiving starts
# (showing the entry's sheet, which gives the sheet list the focus) is over
# first.
history_tail() { # the last n lines, newest first
  wait_idle || fail "the program stayed busy"
  click_at $((166 + dx + 150)) 140
  xdotool key End
  local lines=() line
  for _ in $(seq 1 "$1"); do
    line=$(copied_by_keys ctrl+c) || fail "no history line copied"
    lines+=("$line")
    xdotool key Up
  done
  printf '%s\n' "${lines[@]}"
}
history=$(history_tail 6)
grep -qx " Widzę i przenoszę do $tmp/26/KSeF/11/" <<<"$history" ||
  fail "no report of the filing in: [$history]"
grep -qx " $upper" <<<"$history" || fail "no name in: [$history]"
grep -qx " Odczyt: $tmp/26/KSeF-Z.OKS,   poz. 6" <<<"$history" ||
  fail "the register of the month was not shown: [$history]"

# The sheet of November shows the entry, with its document: a double click on
# its row opens the filed PDF and puts its path on the clipboard.
rows=$((259 + dy - 7))
row_y=$((9 + 36 * rows / 560))
xdotool mousemove --window "$window" --sync 100 "$row_y" click --repeat 2 --delay 80 1
for _ in $(seq 1 300); do
  [ -s "$tmp/opened" ] && break
  sleep 0.1
done
[ "$(cat "$tmp/opened" 2>/dev/null)" = "$filed" ] ||
  fail "the viewer was given [$(cat "$tmp/opened" 2>/dev/null)], not $filed"
wait_for_clipboard "$filed" 30 || fail "clipboard holds [$(clipboard)], not the filed path"

# The same document downloaded again: reported, and moved to old-KSeF (the
# first tick only creates the folder). It arrives whole, as by a rename.
cp "$tmp/invoice.pdf" "$tmp/again.pdf"
before=$(ticks_shown)
mv "$tmp/again.pdf" "$tmp/Pobrane/$name"
for _ in $(seq 1 600); do
  [ -f "$tmp/Pobrane/old-KSeF/$upper" ] && break
  sleep 0.1
done
scans=$(idle_ticks_until "$before" "$(ticks_shown)")
[ -f "$tmp/Pobrane/old-KSeF/$upper" ] || fail "the second download was not archived"
# The first scan sees it arrive, the second finds it steady and whole, filed
# before, and makes the archive folder; the third moves it. This watch may
# trail the move by a tick.
[ "$scans" -le 4 ] || fail "archived after $scans ticks: $(tr '\n' ' ' <"$tmp/ticks.log")"
[ ! -e "$tmp/Pobrane/$name" ] || fail "the second download is still there"
cmp -s "$tmp/Pobrane/old-KSeF/$upper" "$tmp/invoice.pdf" || fail "the archived copy differs"
cmp -s "$filed" "$tmp/invoice.pdf" || fail "the filed copy changed"
history=$(history_tail 3)
grep -qx " Już wcześniej była" <<<"$history" || fail "no report of the repeat in: [$history]"

# An unfinished download older than ten seconds is left alone.
stale="$tmp/Pobrane/5213017228-20261128-0000000000AA-01.pdf.part"
printf '%%PDF-1.7\n' >"$stale"
touch -d '-60 seconds' "$stale"
wait_ticks 3 || fail "no ticks" # three looks at it
[ -f "$stale" ] || fail "the old .part file was moved"
[ ! -e "$tmp/Pobrane/old-KSeF/$(basename "$stale" | tr a-z A-Z)" ] || fail "the .part was archived"

alive
echo "filed, shown, archived and left alone as expected"
