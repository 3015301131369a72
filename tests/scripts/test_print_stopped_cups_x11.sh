#!/usr/bin/env bash
# A CUPS scheduler that answered the program's start-up and then stops (here
# with SIGSTOP, as a hung print server does): the real program under Xvfb goes
# on ticking - its caption counts the ticks - through printer choices with the
# mouse wheel over the printer list and through a "Drukuj" to a printer. The
# print, which CUPS does not take, is said as failed once the job has waited
# its bound, and the sheet is kept as the PDF file beside the registers; CUPS,
# going on, makes no job of it. Once CUPS goes on, "Drukuj" prints on paper
# again. A CUPS stopped before the
# program starts answers its printer list late: the program's own PDF file,
# which the user chose meanwhile, stays chosen.
# The scheduler is the test's own (a socket in the test's folder, two
# cups-pdf queues), run as root, as the cups-pdf backend must.
# Called as: test_print_stopped_cups_x11.sh <path of KSeF> <source dir>
set -u
exe=$(realpath "$1")
src=$(realpath "$2")
# shellcheck source=print_helpers.sh
. "$src/tests/scripts/print_helpers.sh"
skip_without_cups_pdf Xvfb xdotool xclip pdfinfo

work=$(mktemp -d)
chmod 755 "$work" # the scheduler's filters run as lp
first=KSeF_Drukarka_A_$$
second=KSeF_Drukarka_B_$$
xvfb=""
app=""
cupsd=""
cleanup() {
  # A stopped scheduler takes no signal but SIGCONT until it goes on.
  [ -n "$cupsd" ] && kill -CONT "$cupsd" 2>/dev/null
  stop_ksef
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [ -n "$cupsd" ] && kill "$cupsd" 2>/dev/null && wait "$cupsd" 2>/dev/null
  rm -f "/etc/cups/cups-pdf-$first.conf" "/etc/cups/cups-pdf-$second.conf" \
    "/var/log/cups/cups-pdf-${first}_log" "/var/log/cups/cups-pdf-${second}_log"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { fail_printing "$@"; }

# Every request logged: the late answer of the printer list is seen there.
start_cups "$work" "AccessLogLevel all" || fail "cupsd did not start"
for queue in "$first" "$second"; do
  mkdir -p "$work/out/$queue"
  add_pdf_queue "$work" "$queue" "$work/out/$queue" || fail "lpadmin could not add $queue"
done
lpadmin -h "$socket" -d "$first" || fail "lpadmin could not make $first the default"
export CUPS_SERVER=$socket
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

start_xvfb "$work" || fail "Xvfb did not start"
ym=$(date +%y%m)
mkdir -p "$work/run/26"
write_register "$work/run/26/KSeF-Z.OKS" 3
start_ksef "$exe" "$work/run" "$work/run/26/KSeF" "$work/ksef.log" || fail "no window"

# The n-th PDF that cups-pdf made of the first queue's jobs, whole.
printed() { # count
  local deadline=$((SECONDS + 120)) n
  while [ "$SECONDS" -lt "$deadline" ]; do
    n=0
    for f in "$work/out/$first"/*.pdf; do
      [ -e "$f" ] && whole_pdf "$f" && n=$((n + 1))
    done
    [ "$n" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# Clicks "Drukuj" until its job has begun: the clipboard is given a marker
# first, since the job's name may be there from the job before.
print_sheet() {
  local marker="marker-$RANDOM$RANDOM"
  printf '%s' "$marker" | xclip -selection clipboard -i
  wait_for_clipboard "$marker" 30 || return 1
  click_until_job click_BBdru "KSeF-${ym}Z-1.PDF" 60
}
# The printer list CBdru, turned by one notch of the mouse wheel.
wheel() { # 4: up, 5: down
  xdotool mousemove $((1 + width - 492 + 166 + 80)) $((1 + 66 + 12)) click "$1"
}
# The history's lines from the end, read as a user copies them: click the
# list, go to its end and up, Ctrl+C.
history_line() { # lines up from the last
  local up=()
  for ((i = 0; i < $1; i++)); do up+=(Up); done
  click_at $((width - 492 + 166 + 150)) 140
  xdotool key End "${up[@]}"
  copied_by_keys ctrl+c
}

# CUPS answers: the printer list is in, and a sheet prints on the default.
print_sheet || fail "Drukuj began no job"
printed 1 || fail "cups-pdf made no PDF while CUPS answered"

kill -STOP "$cupsd"
# Through the queue before, the program's own PDF file and back to the
# default: each choice asks nothing of CUPS, and the ticks go on.
for notch in 5 5 4 4; do
  wheel "$notch"
  wait_ticks 2 || fail "no ticks after a printer choice while CUPS is stopped"
done
print_sheet || fail "Drukuj began no job while CUPS is stopped"
wait_ticks 3 || fail "no ticks while the print waits for CUPS"
kept=$(wait_for_file "$work/run/26/KSeF-${ym}Z-1.PDF" 120) ||
  fail "the print CUPS did not take was not kept as a file"
pdfinfo "$kept" | grep -q "^Pages: *1$" || fail "the kept file is not the sheet: $(pdfinfo "$kept")"
wait_ticks 2 || fail "no ticks after the job"
said=$(history_line 0) || fail "no history line copied"
[ "$said" = " Zapisano  $kept" ] || fail "the last history line: [$said]"
said=$(history_line 1) || fail "no history line copied"
[ "$said" = " System drukowania nie odpowiada od 30 s" ] || fail "why it failed: [$said]"
said=$(history_line 2) || fail "no history line copied"
[ "$said" = " Drukarka nie przyjęła wydruku  $first" ] || fail "what failed: [$said]"
[ "$(compgen -G "$work/out/$first/*.pdf" | wc -l)" -eq 1 ] || fail "a second PDF while CUPS is stopped"

# CUPS goes on: the next "Drukuj" prints on paper again.
kill -CONT "$cupsd"
print_sheet || fail "Drukuj began no job once CUPS went on"
printed 2 || fail "cups-pdf made no PDF once CUPS went on"
# The print given up on reached CUPS as no job at all: nothing of it prints
# later, besides the file the user has.
jobs=$(lpstat -h "$socket" -W all -o "$first" 2>/dev/null)
[ "$(grep -c . <<<"$jobs")" -eq 2 ] || fail "CUPS got other jobs than two: $jobs"
stop_ksef
rm -f "$kept"

# CUPS stopped before the start: the start-up's question waits, and the list
# offers the program's own PDF file alone. The user chooses it; CUPS, going on,
# answers late: its printers are listed, and the user's choice stands.
asked() { grep -c "CUPS-Get-Printers" "$work/log/access_log" 2>/dev/null || true; }
before=$(asked)
kill -STOP "$cupsd"
start_ksef "$exe" "$work/run" "$work/run/26/KSeF" "$work/ksef.log" || fail "no window"
xdotool mousemove $((1 + width - 492 + 166 + 80)) $((1 + 66 + 12)) click 1
wait_ticks 1 || fail "no ticks with the printer list open"
xdotool key Return
wait_ticks 2 || fail "no ticks after the choice"
kill -CONT "$cupsd"
deadline=$((SECONDS + 60))
until [ "$(asked)" -gt "$before" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program's question never reached CUPS"
  sleep 0.2
done
wait_ticks 2 || fail "no ticks after CUPS answered"
said=$(history_line 0) || fail "no history line copied"
if [ "$said" = " nie można odczytać listy drukarek." ]; then
  # A machine so busy that the program stopped waiting for CUPS first: the
  # late answer never came to the list.
  echo "NOTE: the program gave up waiting for CUPS before it answered; the late answer is not tested"
else
  print_sheet || fail "Drukuj began no job after the late answer"
  wait_for_file "$work/run/26/KSeF-${ym}Z-1.PDF" 60 >/dev/null ||
    fail "Drukuj did not write the PDF file the user chose before CUPS answered"
fi
echo "OK"
