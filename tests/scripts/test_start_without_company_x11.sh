#!/usr/bin/env bash
# The program as the menu entry and a double click start it, on a real X
# server:
# - without arguments (no company) it ticks, leaves an invoice table copied
#   meanwhile on the X11 clipboard and a downloaded invoice PDF in the
#   download folder, and makes no file in its folder, the current folder or
#   the download folder;
# - with the menu entry's --demo it copies the demo company afresh into
#   $TMPDIR/ksef-demo, imports the demo's table there and says DEMO in its
#   caption.
# Called as: test_start_without_company_x11.sh <path of KSeF> <source dir>
set -u
ksef=$1
src=$2
# shellcheck source=x11_helpers.sh
. "$(dirname "$0")/x11_helpers.sh"
for tool in Xvfb xdotool xclip; do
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
fail() { echo "FAIL: $*" >&2; exit 1; }
listing() { (cd "$1" && find . -mindepth 1 -printf '%p %s\n' | sort); }

start_xvfb "$work" || fail "Xvfb did not start"

# A user's home with its Downloads folder, the default download folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp
mkdir -p "$work/prog" "$work/run" "$HOME/Downloads" "$TMPDIR"
cp "$ksef" "$work/prog/KSeF"
head -c 60000 /dev/urandom | sed '1s/^/%PDF-1.7\n/' >"$HOME/Downloads/3330007771-20261201-0123456789AB-01.pdf"
printf '%%%%EOF\n' >>"$HOME/Downloads/3330007771-20261201-0123456789AB-01.pdf"
touch -d '1 hour ago' "$HOME/Downloads/3330007771-20261201-0123456789AB-01.pdf"
before_prog=$(listing "$work/prog")
before_home=$(listing "$HOME")

echo "-- without a company"
xclip -selection clipboard -i <"$src/tests/data/purchases-table.txt"
cd "$work/run"
"$work/prog/KSeF" >"$work/ksef.log" 2>&1 &
app=$!
wait_for_start_up "$app" "$work/ksef.log" || fail "no window past its start-up"
# The import and the housekeeping would have run on each of these ticks.
wait_ticks 3 || fail "the program stopped ticking"
kill -0 "$app" 2>/dev/null || fail "KSeF ended by itself"
[ "$(clipboard)" = "$(cat "$src/tests/data/purchases-table.txt")" ] ||
  fail "the copied table left the clipboard"
[ "$(listing "$work/prog")" = "$before_prog" ] || fail "files made beside the program: $(ls "$work/prog")"
[ -z "$(listing "$work/run")" ] || fail "files made in the current folder: $(ls "$work/run")"
[ "$(listing "$HOME")" = "$before_home" ] || fail "the home folder changed: $(listing "$HOME")"
kill "$app" && wait "$app" 2>/dev/null
app=""

echo "-- the menu entry's demo"
mkdir -p "$TMPDIR/ksef-demo/26"
echo "an earlier run's register" >"$TMPDIR/ksef-demo/26/KSeF-Z.OKS"
"$work/prog/KSeF" --demo >"$work/demo.log" 2>&1 &
app=$!
demo=$TMPDIR/ksef-demo/26
for _ in $(seq 1 1200); do
  [ -f "$demo/KSeF-Z.TXT" ] && [ ! -e "$demo/KSeF.OKS" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
[ -f "$demo/KSeF-Z.TXT" ] || fail "the demo imported no table: $(cat "$work/demo.log"; ls -R "$TMPDIR")"
grep -q "an earlier run" "$demo/KSeF-Z.OKS" && fail "the demo was not copied afresh"
window=$(xdotool search --name "Import danych KSeF" 2>/dev/null | head -1)
case "$(caption)" in *"DEMO"*) ;; *) fail "the caption does not say DEMO: [$(caption)]" ;; esac
echo "OK: without a company no file changed; the demo: [$(caption)]"
