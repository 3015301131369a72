#!/usr/bin/env bash
# The real program under Xvfb with a stand-in browser set as the desktop's
# handler of web addresses (xdg-open's own settings in a private
# XDG_CONFIG_HOME and XDG_DATA_HOME); the stand-in records every address it
# is given. BBgov puts the NIP on the clipboard and opens the login page; a
# right click opens the test address without a word in the history; with the
# settings editor open, BBgov saves the settings and opens nothing. Without a
# company BBgov opens the page and leaves the clipboard as the user left it.
# Usage: bash test_web_links_x11.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
for tool in Xvfb xdotool xclip xdg-open; do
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
# The stand-in browser: the desktop's handler of http and https.
stand_in_desktop "$tmp/visited" x-scheme-handler/http x-scheme-handler/https

mkdir -p "$tmp/prog" "$tmp/26" "$tmp/work"
cp "$exe" "$tmp/prog/KSeF"
cd "$tmp/work"
"$tmp/prog/KSeF" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!

alive() { kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; fail "the program ended"; }; }
wait_for_window || fail "no window"
visits() { cat "$tmp/visited" 2>/dev/null || true; }
wait_visits() { # until the stand-in has recorded n addresses
  for _ in $(seq 1 600); do
    [ "$(visits | wc -l)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 0
}
last_history_line() {
  click_at $((166 + dx + 150)) 140
  xdotool key End
  copied_by_keys ctrl+c || fail "no history line copied"
}

gov_x=$((166 + dx + 160))
gov_y=108
click_at "$gov_x" "$gov_y"
wait_visits 1
[ "$(visits)" = "https://ap.ksef.mf.gov.pl/web/login" ] || fail "the browser got [$(visits)]"
wait_for_clipboard 3330007771 30 || fail "clipboard holds [$(clipboard)], not the NIP"
line=$(last_history_line)
[ "$line" = " https://ap.ksef.mf.gov.pl/web/login" ] || fail "last history line [$line]"

click_at "$gov_x" "$gov_y" 3 # the right click
wait_visits 2
[ "$(visits | sed -n 2p)" = "https://ap-test.ksef.mf.gov.pl/web/login" ] ||
  fail "the right click gave [$(visits)]"
line=$(last_history_line)
[ "$line" = " https://ap.ksef.mf.gov.pl/web/login" ] || fail "the right click wrote [$line]"

# With the settings editor open, BBgov confirms the settings instead. A
# right click afterwards opens the test address: a page opened by the first
# click would have been recorded before it.
click_at $((166 + dx + 7 + 6)) $((141 + dy + 7 + 8)) # L1
click_at "$gov_x" "$gov_y"
for _ in $(seq 1 300); do
  grep -q "  3330007771  1" "$tmp/prog/KSeF.INI" 2>/dev/null && break
  sleep 0.2
done
grep -q "  3330007771  1" "$tmp/prog/KSeF.INI" || fail "the settings were not saved"
click_at "$gov_x" "$gov_y" 3
for _ in $(seq 1 600); do
  [ "$(visits | grep -c ap-test)" -ge 2 ] && break
  sleep 0.1
done
[ "$(visits | sed -n 3p)" = "https://ap-test.ksef.mf.gov.pl/web/login" ] &&
  [ "$(visits | wc -l)" -eq 3 ] || fail "a page was opened with the editor open: [$(visits)]"

alive
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# Started without a company (a menu entry): BBgov opens the login page and
# leaves what the user copied on the clipboard, as there is no NIP to paste.
"$tmp/prog/KSeF" >"$tmp/out.log" 2>&1 &
pid=$!
wait_for_window || fail "no window without a company"
printf 'skopiowane wcześniej' | xclip -selection clipboard -i
wait_for_clipboard "skopiowane wcześniej" 30 || fail "the text did not reach the clipboard"
click_at "$gov_x" "$gov_y"
wait_visits 4
[ "$(visits | sed -n 4p)" = "https://ap.ksef.mf.gov.pl/web/login" ] ||
  fail "without a company the browser got [$(visits)]"
wait_ticks 2 || fail "no ticks without a company"
[ "$(clipboard)" = "skopiowane wcześniej" ] || fail "without a company the clipboard holds [$(clipboard)]"
alive
echo "web links opened as expected"
