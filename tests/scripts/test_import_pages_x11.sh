#!/usr/bin/env bash
# The real program under Xvfb, a list copied page by page as a bookkeeper
# copies it from the browser. Page 2 is imported while another window holds
# the company's KSeF.LCK (here flock), so its save waits; page 3 is copied
# during that wait. Page 3 stays on the X11 clipboard and is imported in its
# turn: the clipboard is emptied only of a table that was imported, and when
# it is empty every row of the three pages is in the register and the hint
# list. Page 3 comes as a browser of another locale copies it: amounts grouped
# with narrow no-break spaces, a name decomposed (NFD).
# Usage: bash test_import_pages_x11.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
for tool in Xvfb xclip xdotool flock mkfifo; do
  if ! command -v "$tool" >/dev/null; then echo "$tool is not installed"; exit 1; fi
done

tmp=$(mktemp -d)
xvfb=
pid=
holder=
cleanup() {
  if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
fail() { echo "FAIL: $*" >&2; stop_test; }
start_xvfb "$tmp" || fail "Xvfb did not start"

mkdir -p "$tmp/work" "$tmp/26"
data=$(realpath "$tmp/26")
lock="$data/KSeF.LCK"
cd "$tmp/work"
"$exe" x "$data/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!
wait_for_window || fail "no window past its start-up"

number() { printf '5261040828-202612%s-%012X-00' "$2" "$1"; } # serial day
# A purchase page, newest first as KSeF lists it: "serial day" pairs. With
# "other" first, amounts and names as a browser of another locale copies them.
page() {
  local net='1 250,00 PLN' gross='1 537,50 PLN' vat='287,50 PLN' name='Dostawca'
  if [ "$1" = other ]; then
    shift
    net=$'1\xe2\x80\xaf234\xe2\x80\xaf567,89\xe2\x80\xafPLN' # U+202F
    gross=$'1\xe2\x80\xaf518\xe2\x80\xaf518,30\xe2\x80\xafPLN'
    vat=$'283\xe2\x80\xaf950,41\xe2\x80\xafPLN'
    name=$'Ro\xcc\x81z\xcc\x87ne Us\xc5\x82ugi' # "Różne Usługi", o and z with combining accents
  fi
  printf 'Identyfikator sprzedawcy\tNazwa sprzedawcy\tNr KSeF\tNr faktury\tData wystawienia\tData zapisu w KSeF\tData otrzymania\tNetto PLN\tBrutto PLN\tVAT PLN\tTryb wysy\xc5\x82ki\r\n'
  while [ $# -gt 1 ]; do
    printf '5261040828\t%s %d\t%s\tFV/%d\t%s.12.2026\t%s.12.2026\t%s.12.2026\t%s\t%s\t%s\tOnline\tbuild\r\n' \
      "$name" "$1" "$(number "$1" "$2")" "$1" "$2" "$2" "$2" "$net" "$gross" "$vat"
    shift 2
  done
}
# How often a KSeF number is in the register, and its tail in the hint list.
in_register() { LC_ALL=C grep -ao "$1" "$data/KSeF-Z.OKS" 2>/dev/null | wc -l; }
in_hints() { LC_ALL=C grep -c -- "${1:20:15}" "$data/KSeF-Z.TXT" 2>/dev/null || true; }
# Every row of the pairs once in the register and the hint list.
all_there() { # serial day ...
  local n missing=0
  while [ $# -gt 1 ]; do
    n=$(number "$1" "$2")
    [ "$(in_register "$n")" -eq 1 ] || { echo "$n is $(in_register "$n") times in the register"; missing=1; }
    [ "$(in_hints "$n")" -eq 1 ] || { echo "$n is not in the hint list once"; missing=1; }
    shift 2
  done
  return $missing
}
# The program has the lock file open: its save waits for the lock.
waits_for_lock() {
  local fd
  for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$lock" ] && return 0
  done
  return 1
}
wait_for() { # seconds what command...
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log" >&2; fail "the program ended"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "no $what within $1 s"
    sleep 0.1
  done
}
clipboard_empty() { [ -z "$(clipboard)" ]; }

page 101 10 102 09 | xclip -selection clipboard -i
wait_for 60 "empty clipboard after page 1" clipboard_empty
all_there 101 10 102 09 || exit 1

# The save gives up after 3 s of waiting for the lock; on a machine too
# loaded to copy page 3 within them, page 2 is not saved (and the user's
# copy of page 3 then replaced it). That round proves nothing, so it is
# taken again with new pages, up to five rounds.
for round in 1 2 3 4 5; do
  p2=($((round * 10 + 200)) 08 $((round * 10 + 201)) 07)
  p3=($((round * 10 + 300)) 06 $((round * 10 + 301)) 05)
  rm -f "$tmp/locked" "$tmp/release"
  mkfifo "$tmp/release"
  (
    flock -x 9
    : >"$tmp/locked"
    read -r _ <"$tmp/release" # until the line below
  ) 9>>"$lock" &
  holder=$!
  wait_for 30 "lock held by the other window" test -e "$tmp/locked"

  page "${p2[@]}" | xclip -selection clipboard -i
  wait_for 60 "save of page 2 waiting for the lock" waits_for_lock
  page other "${p3[@]}" | xclip -selection clipboard -i
  expected=$(page other "${p3[@]}")
  wait_for 30 "page 3 on the clipboard" wait_for_clipboard "$expected" 1
  echo >"$tmp/release"
  wait "$holder"
  holder=

  # Emptied only once page 3 is in as well.
  wait_for 90 "empty clipboard after page 3" clipboard_empty
  if [ "$(in_register "$(number "${p2[0]}" "${p2[1]}")")" -eq 0 ] &&
    [ "$(in_register "$(number "${p3[0]}" "${p3[1]}")")" -eq 1 ]; then
    echo "round $round: the save of page 2 gave up waiting, the round proves nothing"
    [ "$round" -lt 5 ] && continue
    exit 1
  fi
  failed=0
  all_there "${p2[@]}" || failed=1
  all_there "${p3[@]}" || { echo "page 3 was emptied from the clipboard but not imported"; failed=1; }
  # Stored as CP1250 holds it: the name composed, the amounts whole.
  LC_ALL=C grep -qa "$(printf 'R\xf3\xbfne Us\xb3ugi %d' "${p3[0]}")" "$data/KSeF-Z.OKS" ||
    { echo "the decomposed name is not stored composed"; failed=1; }
  LC_ALL=C grep -qa "1234567,89" "$data/KSeF-Z.OKS" || { echo "the grouped net is not whole"; failed=1; }
  LC_ALL=C grep -qa "1518518,30" "$data/KSeF-Z.TXT" || { echo "the grouped gross is not whole"; failed=1; }
  break
done

if ! kill -0 "$pid" 2>/dev/null; then echo "the program did not keep running"; failed=1; fi
[ $failed -eq 0 ] && echo "page 3, copied while page 2 was saved, imported in its turn"
exit $failed
