#!/usr/bin/env bash
# A CUPS server that takes the question for the printers and never answers
# (CUPS_SERVER names a socket of socat's that reads everything and sends
# nothing back). The real program under Xvfb starts and ticks all the same;
# once its wait for the answer is over the history says that the printers
# could not be listed and "Drukuj" writes the program's own PDF file; then
# "Koniec" closes the window and the process ends at once, the question
# still unanswered.
# Called as: test_printers_silent_cups_x11.sh <path of KSeF> <source dir>
set -u
exe=$(realpath "$1")
src=$(realpath "$2")
# shellcheck source=print_helpers.sh
. "$src/tests/scripts/print_helpers.sh"
for tool in Xvfb xdotool xclip socat pdfinfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
app=""
silent=""
cleanup() {
  stop_ksef
  [ -n "$silent" ] && kill "$silent" 2>/dev/null && wait "$silent" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  {
    echo "FAIL: $*"
    [ -f "$work/ksef.log" ] && cat "$work/ksef.log"
  } >&2
  stop_test
}
wait_until() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# A process that has not ended; an ended child not yet waited for has.
running() { # pid
  local state
  state=$(sed -E 's/^[0-9]+ \(.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# The silent server, bounded in time: it ends by itself.
timeout 600 socat -d -d -u "UNIX-LISTEN:$work/cups.sock,fork" OPEN:/dev/null,wronly \
  2>"$work/socat.log" &
silent=$!
wait_until 30 test -S "$work/cups.sock" || fail "socat does not listen: $(cat "$work/socat.log")"
export CUPS_SERVER="$work/cups.sock"
# A home of its own: no download folder of the machine's user is looked into.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
start_xvfb "$work" || fail "Xvfb did not start"
ym=$(date +%y%m)

mkdir -p "$work/run/26"
write_register "$work/run/26/KSeF-Z.OKS" 3
start_ksef "$exe" "$work/run" "$work/run/26/KSeF" "$work/ksef.log" ||
  fail "no window past its start-up while CUPS does not answer"
asked() { grep -q "accepting connection" "$work/socat.log"; }
wait_until 60 asked || fail "the program did not ask CUPS: $(cat "$work/socat.log")"
read -r width height < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
dx=$((width - 492))
dy=$((height - 272))

# The history's last line, read as a user copies it: click the list, go to
# its end, Ctrl+C.
last_history_line() {
  click_at $((166 + dx + 150)) 140
  xdotool key End
  copied_by_keys ctrl+c
}
said=""
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  said=$(last_history_line) || fail "no history line copied"
  [ "$said" = " nie można odczytać listy drukarek." ] && break
  wait_ticks 1 || fail "no ticks"
done
[ "$said" = " nie można odczytać listy drukarek." ] ||
  fail "the history does not say that the printers could not be listed: [$said]"
click_at $((166 + dx + 150)) 140
xdotool key End Up
before=$(copied_by_keys ctrl+c) || fail "no history line copied"
[ "$before" = " System drukowania nie odpowiada:" ] || fail "the line before it: [$before]"

# " Plik PDF" is the printer: "Drukuj" writes the sheet beside the register.
click_until_job click_BBdru "KSeF-${ym}Z-1.PDF" 60 || fail "Drukuj began no job"
wait_for_file "$work/run/26/KSeF-${ym}Z-1.PDF" 60 >/dev/null || fail "no KSeF-${ym}Z-1.PDF"

# "Koniec", locked while a print job ends, is clicked until the window goes;
# from then on the process has a few seconds to end, far less than CUPS'
# own wait for its server.
shown() { xdotool search --onlyvisible --name "Import danych KSeF" 2>/dev/null | grep -qx "$window"; }
koniec() { xdotool mousemove --window "$window" --sync $((391 + dx + 47)) $((211 + dy + 12)) click 1; }
deadline=$((SECONDS + 120))
while shown; do
  [ "$SECONDS" -lt "$deadline" ] || fail "Koniec did not close the window"
  koniec
  from=$(ticks_shown)
  while shown && [ "$SECONDS" -lt "$deadline" ]; do
    now=$(ticks_shown)
    [ -n "$now" ] && [ -n "$from" ] && [ "$now" -ge $((from + 2)) ] && break
    sleep 0.1
  done
done
ended() { ! running "$app"; }
wait_until 20 ended || fail "the process still runs 20 s after its window closed"
wait "$app"
rc=$?
app=""
[ "$rc" -eq 0 ] || fail "the program ended with exit $rc"
echo "OK"
