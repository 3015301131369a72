#!/usr/bin/env bash
# Printing to a real CUPS queue on the cups-pdf driver: the real program under
# Xvfb, a CUPS scheduler of the test's own with one cups-pdf queue, its
# default. "Drukuj" on sheet 2 of three gives one PDF of one page titled with
# the job name, "Drukuj wszystko" one PDF of three pages, and a stopped run
# gives CUPS nothing at all.
# The scheduler listens on a socket in the test's folder only, so that the
# machine's own CUPS and its printers are left as they are. It runs as root,
# as the cups-pdf backend must.
# Called as: test_print_cups.sh <path of KSeF> <source dir>
set -u
exe=$(realpath "$1")
src=$(realpath "$2")
# shellcheck source=print_helpers.sh
. "$src/tests/scripts/print_helpers.sh"
skip_without_cups_pdf Xvfb xdotool xclip pdfinfo pdftotext

work=$(mktemp -d)
chmod 755 "$work" # the scheduler's filters run as lp
queue=KSeF_Print_Test_$$
pdfconf=/etc/cups/cups-pdf-$queue.conf # cups-pdf reads its settings only there
xvfb=""
app=""
cupsd=""
cleanup() {
  stop_ksef
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [ -n "$cupsd" ] && kill "$cupsd" 2>/dev/null && wait "$cupsd" 2>/dev/null
  rm -f "$pdfconf" "/var/log/cups/cups-pdf-${queue}_log"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { fail_printing "$@"; }

# The scheduler. It keeps the documents it was given (PreserveJobFiles):
# cups-pdf turns them into PostScript and back, which leaves a PDF whose text
# cannot be read back, so the text is read in the document the queue received.
start_cups "$work" "PreserveJobFiles Yes" || fail "cupsd did not start"
add_pdf_queue "$work" "$queue" "$work/out" || fail "lpadmin could not add $queue"
lpadmin -h "$socket" -d "$queue" || fail "lpadmin could not make $queue the default"
export CUPS_SERVER=$socket

start_xvfb "$work" || fail "Xvfb did not start"
ym=$(date +%y%m)
# The program spools a printer's document in the temporary folder.
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp

# The n-th document the queue received, as the program sent it.
received() { printf '%s/spool/d%05d-001' "$work" "$1"; }
# The PDF cups-pdf made of job n: CUPS reports the job completed once the
# backend has ended, and the file is then a whole PDF.
completed() { # job
  lpstat -h "$socket" -W completed -o "$queue" 2>/dev/null | grep -q "^$queue-$1 "
}
made() { # job
  local deadline=$((SECONDS + 120))
  until completed "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || { lpstat -h "$socket" -W all -l -o >&2; return 1; }
    sleep 0.2
  done
  wait_for_file "$work/out/*-job_$1.pdf" 30
}

mkdir -p "$work/run/26" "$work/big/26"
write_register "$work/run/26/KSeF-Z.OKS" 81
start_ksef "$exe" "$work/run" "$work/run/26/KSeF" "$work/ksef.log" || fail "no window"

# Sheet 2 of three.
previous_sheet || fail "sheet 2 was not built"
click_until_job click_BBdru "KSeF-${ym}Z-2.PDF" 60 || fail "Drukuj began no job"
pdf=$(made 1) || fail "cups-pdf made no PDF of sheet 2"
info=$(pdfinfo "$pdf")
echo "$info" | grep -q "^Pages: *1$" || fail "sheet 2 is not one page: $info"
# cups-pdf puts the job's title in parentheses.
echo "$info" | grep -qE "^Title: *\(?KSeF-${ym}Z-2.PDF\)?$" || fail "title: $info"
pdfinfo "$(received 1)" | grep -q "^Title: *KSeF-${ym}Z-2.PDF$" || fail "the document's title"
text=$(pdftotext -layout "$(received 1)" -)
for i in 41 60 80; do
  echo "$text" | grep -q "$(ksef_number "$i")" || fail "entry $i's KSeF number is missing"
  echo "$text" | grep -q "$(gross_amount "$i")" || fail "entry $i's gross amount is missing"
done
echo "$text" | grep -q "$(ksef_number 40)\|$(ksef_number 81)" && fail "sheet 2 holds entries of other sheets"

# Every sheet: one document of three pages.
click_until_job click_BBdrw "KSeF-${ym}Z.PDF" 60 || fail "Drukuj wszystko began no job"
pdf=$(made 2) || fail "cups-pdf made no PDF of the run"
info=$(pdfinfo "$pdf")
echo "$info" | grep -q "^Pages: *3$" || fail "the run is not three pages: $info"
echo "$info" | grep -qE "^Title: *\(?KSeF-${ym}Z.PDF\)?$" || fail "title: $info"
text=$(pdftotext -layout "$(received 2)" -)
for i in 1 40 41 80 81; do
  echo "$text" | grep -q "$(ksef_number "$i")" || fail "entry $i is missing from the run"
done
stop_ksef

# A run of 32 sheets stopped once its document has begun: CUPS is given
# nothing. Job 3 is then the current sheet printed after the run.
write_register "$work/big/26/KSeF-Z.OKS" 1250
start_ksef "$exe" "$work/big" "$work/big/26/KSeF" "$work/ksef.log" || fail "no window"
click_until_job click_BBdrw "KSeF-${ym}Z.PDF" 60 || fail "the run of 32 sheets did not begin"
click_BBzat
click_until_job click_BBdru "KSeF-${ym}Z-32.PDF" 120 || fail "no print after the stop"
pdf=$(made 3) || fail "cups-pdf made no PDF after the stop"
pdfinfo "$pdf" | grep -q "^Pages: *1$" || fail "job 3 is not the single sheet: $(pdfinfo "$pdf")"
pdfinfo "$(received 3)" | grep -q "^Title: *KSeF-${ym}Z-32.PDF$" || fail "job 3 is not sheet 32"
# The stopped run would have reached CUPS before job 3 began.
jobs=$(lpstat -h "$socket" -W all -o "$queue" 2>/dev/null)
[ "$(grep -c . <<<"$jobs")" -eq 3 ] || fail "CUPS got other jobs than three: $jobs"
[ -e "$(received 4)" ] && fail "a fourth job reached CUPS"
# The program removes its spool file once CUPS has taken the document.
for _ in $(seq 1 300); do
  ls "$TMPDIR" | grep -q 'spool' || break
  sleep 0.2
done
ls "$TMPDIR" | grep -q 'spool' && fail "a spool file is left: $(ls "$TMPDIR")"
echo "OK"
