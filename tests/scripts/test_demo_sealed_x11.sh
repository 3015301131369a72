#!/usr/bin/env bash
# The menu entry's demo (KSeF --demo) on a real X server, run twice, among a
# user's real files: a home whose Downloads holds an invoice PDF downloaded
# two days ago, and the program in a folder of its own.
# - During the first run a second invoice PDF is downloaded into Downloads.
# - The demo files an invoice of its own, which arrives in its own download
#   folder, into $TMPDIR/ksef-demo/26/KSeF/12/.
# - The second run makes ksef-demo afresh.
# The home folder and the program's folder, names and checksums, are the same
# after both runs as before (the download made meanwhile apart): the demo
# lists, moves, archives, deletes and makes nothing outside ksef-demo.
# Called as: test_demo_sealed_x11.sh <path of KSeF> <source dir>
set -u
ksef=$1
src=$2
# shellcheck source=x11_helpers.sh
. "$(dirname "$0")/x11_helpers.sh"
for tool in Xvfb xdotool sha256sum; do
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
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/demo.log" ] && tail -20 "$work/demo.log" >&2
  stop_test
}
# Every file and folder under a folder: its name, its kind and its checksum.
snapshot() {
  (cd "$1" && find . -mindepth 1 \( -type f -printf '%p file ' -exec sha256sum {} \; \) \
    -o \( ! -type f -printf '%p %y\n' \) | sed 's/  \..*$//' | sort)
}
# An invoice PDF of about 60 KB.
invoice() { # file
  { printf '%%PDF-1.7\n'; head -c 60000 /dev/urandom; printf '\n%%%%EOF\n'; } >"$1"
}

start_xvfb "$work" || fail "Xvfb did not start"

# A user's home: Downloads, the program's default download folder, holds an
# invoice downloaded two days ago.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp
mkdir -p "$work/prog" "$work/run" "$HOME/Downloads" "$TMPDIR"
cp "$ksef" "$work/prog/KSeF"
older=$HOME/Downloads/5261040828-20261105-0123456789AB-01.pdf
invoice "$older"
touch -d '2 days ago' "$older"
home_before=$(snapshot "$HOME")
prog_before=$(snapshot "$work/prog")

demo=$TMPDIR/ksef-demo
filed=$demo/26/KSeF/12/5261040828-20261210-4F2A10B3C5D7-73.PDF
start_demo() {
  (cd "$work/run" && exec "$work/prog/KSeF" --demo) >"$work/demo.log" 2>&1 &
  app=$!
  wait_for_start_up "$app" "$work/demo.log" || fail "no window past its start-up"
  case "$(caption)" in *DEMO*) ;; *) fail "the caption does not say DEMO: [$(caption)]" ;; esac
}
# The demo's own invoice arrives at its fifth tick and is filed at a later one.
wait_for_demo_filing() {
  local deadline=$((SECONDS + 120))
  until [ -f "$filed" ] && [ -z "$(ls -A "$demo/Pobrane")" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the demo filed nothing: $(ls -R "$demo")"
    kill -0 "$app" 2>/dev/null || fail "the demo ended"
    sleep 0.1
  done
}
end_demo() {
  kill "$app" && wait "$app" 2>/dev/null
  app=""
}

echo "-- the first run, a download arriving meanwhile"
start_demo
[ -f "$demo/26/KSeF-Z.OKS" ] || fail "the demo imported no table: $(ls -R "$demo")"
fresh=$HOME/Downloads/5261040828-20261106-0123456789AB-02.pdf
invoice "$work/fresh.pdf"
cp "$work/fresh.pdf" "$fresh.part"
mv "$fresh.part" "$fresh"
wait_for_demo_filing
# Two more scans of the demo's own download folder after its filing, which
# came after the download.
wait_ticks 2 || fail "the demo stopped ticking"
cmp -s "$fresh" "$work/fresh.pdf" || fail "the download meanwhile was touched: $(ls -lR "$HOME")"
cmp -s "$filed" "$src/demo/5261040828-20261210-4F2A10B3C5D7-73.pdf" ||
  fail "the demo's invoice was not filed whole"
end_demo
echo "leftover of the first run" >"$demo/26/marker"

echo "-- the second run"
start_demo
[ ! -e "$demo/26/marker" ] || fail "ksef-demo was not made afresh"
wait_for_demo_filing
wait_ticks 2 || fail "the demo stopped ticking"
end_demo

rm "$fresh"
[ "$(snapshot "$HOME")" = "$home_before" ] ||
  fail "the home folder changed: $(diff <(echo "$home_before") <(snapshot "$HOME"))"
[ "$(snapshot "$work/prog")" = "$prog_before" ] ||
  fail "the program's folder changed: $(diff <(echo "$prog_before") <(snapshot "$work/prog"))"
echo "OK: two demo runs left the home folder and the program's folder as they were"
