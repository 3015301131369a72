#!/usr/bin/env bash
# The real program under Xvfb with tables on the real X11 clipboard.
# 1. The register list turned with the mouse wheel all the while tables are
#    imported: each turn waits for the import, and when the clipboard is
#    emptied every row of the table is in the register and the hint list.
# 2. Two invoices of one day copied newest first, then oldest first: each is
#    in the register once.
# Usage: bash test_import_race_x11.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
for tool in Xvfb xclip xdotool; do
  if ! command -v "$tool" >/dev/null; then echo "$tool is not installed"; exit 1; fi
done

tmp=$(mktemp -d)
xvfb=
pid=
wheel=
cleanup() {
  if [ -n "$wheel" ]; then kill "$wheel" 2>/dev/null || true; wait "$wheel" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }

mkdir -p "$tmp/work" "$tmp/26"
cd "$tmp/work"
"$exe" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!
wait_for_window

# A purchase table, newest first as KSeF lists it: "serial day" pairs.
table() {
  printf 'Identyfikator sprzedawcy\tNazwa sprzedawcy\tNr KSeF\tNr faktury\tData wystawienia\tData zapisu w KSeF\tData otrzymania\tNetto PLN\tBrutto PLN\tVAT PLN\tTryb wysyłki\r\n'
  while [ $# -gt 1 ]; do
    printf '5261040828\tDostawca %d\t%s\tFV/%d\t%s.12.2026\t%s.12.2026\t%s.12.2026\t100,00\t123,00\t23,00\tOnline\tbuild\r\n' \
      "$1" "$(number "$1" "$2")" "$1" "$2" "$2" "$2"
    shift 2
  done
}
number() { printf '5261040828-202612%s-%012X-00' "$2" "$1"; }
# How often a KSeF number is in the register, and its tail in the hint list.
in_register() { LC_ALL=C grep -ao "$1" "$tmp/26/KSeF-Z.OKS" 2>/dev/null | wc -l; }
in_hints() { LC_ALL=C grep -c -- "${1:20:15}" "$tmp/26/KSeF-Z.TXT" 2>/dev/null || true; }
wait_for_empty_clipboard() {
  for _ in $(seq 1 150); do
    [ -z "$(clipboard)" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; echo "the program ended"; exit 1; }
    sleep 0.2
  done
  return 1
}
fail=0

# 1. The register list lies at the top right; every turn of the wheel there
#    chooses another register, of the other kind.
xdotool mousemove --window "$window" $((416 + dx + 30)) 18
for episode in 1 2 3 4; do
  pairs=()
  for i in 8 7 6 5 4 3 2 1; do pairs+=($((episode * 100 + i)) "0$i"); done
  table "${pairs[@]}" | xclip -selection clipboard -i
  rm -f "$tmp/stop"
  (while [ ! -e "$tmp/stop" ]; do xdotool click 5 click 4; done) &
  wheel=$!
  if ! wait_for_empty_clipboard; then
    echo "episode $episode: the table stayed on the clipboard"; cat "$tmp/out.log"; fail=1
  fi
  # The moment the clipboard is emptied the rows are saved and listed.
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    n=$(number "${pairs[i]}" "${pairs[i + 1]}")
    [ "$(in_register "$n")" -eq 1 ] || { echo "episode $episode: $n is not in the register once"; fail=1; }
    [ "$(in_hints "$n")" -eq 1 ] || { echo "episode $episode: $n is not in the hint list once"; fail=1; }
  done
  touch "$tmp/stop"
  wait "$wheel" || true
  wheel=
done
size=$(stat -c %s "$tmp/26/KSeF-Z.OKS")
[ "$size" -eq $((32 * 200)) ] || { echo "the register has $size bytes, not 32 entries"; fail=1; }

# 2. Two invoices of 03.12, newest first and then oldest first.
for order in "902 03 901 03" "901 03 902 03"; do
  # shellcheck disable=SC2086
  table $order | xclip -selection clipboard -i
  wait_for_empty_clipboard || { echo "the table of $order stayed on the clipboard"; fail=1; }
done
for n in 901 902; do
  number=$(number $n 03)
  [ "$(in_register "$number")" -eq 1 ] || { echo "$number is $(in_register "$number") times in the register"; fail=1; }
  [ "$(in_hints "$number")" -eq 1 ] || { echo "$number is not in the hint list once"; fail=1; }
done
size=$(stat -c %s "$tmp/26/KSeF-Z.OKS")
[ "$size" -eq $((34 * 200)) ] || { echo "the register has $size bytes, not 34 entries"; fail=1; }

if ! kill -0 "$pid" 2>/dev/null; then echo "the program did not keep running"; fail=1; fi
[ $fail -eq 0 ] && echo "no row lost to the register list, no invoice doubled by the order"
exit $fail
