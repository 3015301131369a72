#!/usr/bin/env bash
# The program on a real X server: it starts with its window, ticks, lays itself
# out to the screen's height and puts the start-up text on the X11 clipboard.
# Called as: test_window_x11.sh <path of KSeF> <source dir>
set -u
ksef=$1
# shellcheck source=x11_helpers.sh
. "$(dirname "$0")/x11_helpers.sh"
for tool in Xvfb xdotool xclip iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; stop_test; }

start_xvfb "$work" || fail "Xvfb did not start"

# The program in a folder of its own; OLD.pas in the current folder goes to
# the clipboard at start, in CP1250 like every text file of the program.
mkdir -p "$work/prog" "$work/run/26"
cp "$ksef" "$work/prog/KSeF"
printf 'Zażółć gęślą jaźń\r\n' | iconv -f UTF-8 -t CP1250 >"$work/run/OLD.pas"
cd "$work/run"
"$work/prog/KSeF" x "$work/run/26/KSeF" 2611 3330007771 'Firma Demo Sp. z o.o.' \
  >"$work/ksef.log" 2>&1 &
app=$!

wait_for_start_up "$app" "$work/ksef.log" || fail "no window named Import danych KSeF past its start-up"

# The program answers the clipboard whenever its message loop runs.
want=$(printf 'Zażółć gęślą jaźń\r\n' | od -An -c | tr -s ' ')
for _ in $(seq 1 300); do
  clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | od -An -c | tr -s ' ')
  [ "$clip" = "$want" ] && break
  sleep 0.2
done
[ "$clip" = "$want" ] || fail "clipboard holds [$clip], expected [$want]"

first=$(xdotool getwindowname "$window")
case "$first" in *"Import danych KSeF     wersja 3.5     "*) ;; *) fail "caption [$first]";; esac
wait_ticks 1 || fail "the caption does not tick: [$first] then [$(caption)]"

# Without a window manager the client area is the whole window: the screen's
# height less 29 pixels, at 1,1.
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q "Position: 1,1" || fail "window not at 1,1: $geometry"
echo "$geometry" | grep -qE "Geometry: [0-9]+x995" || fail "window not 995 high: $geometry"

kill -0 "$app" 2>/dev/null || fail "KSeF ended by itself"
echo "OK: $first"
