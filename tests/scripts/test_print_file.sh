#!/usr/bin/env bash
# Printing to the program's own PDF file where the system has no printer at
# all: the real program under Xvfb, CUPS out of reach. " Plik PDF" is chosen
# at start; "Drukuj wszystko" writes one PDF with a page per sheet beside the
# register, an older file is kept as a backup, and a stopped run leaves no file.
# Called as: test_print_file.sh <path of KSeF> <source dir>
set -u
exe=$(realpath "$1")
src=$(realpath "$2")
# shellcheck source=print_helpers.sh
. "$src/tests/scripts/print_helpers.sh"
for tool in Xvfb xdotool xclip pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  stop_ksef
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

export CUPS_SERVER="$work/no-scheduler.sock" # no printer at all
start_xvfb "$work" || fail "Xvfb did not start"
ym=$(date +%y%m)

# Three sheets: 81 entries.
mkdir -p "$work/run/26" "$work/big/26"
write_register "$work/run/26/KSeF-Z.OKS" 81
start_ksef "$exe" "$work/run" "$work/run/26/KSeF" "$work/ksef.log" || fail "no window"

click_until_job click_BBdrw "KSeF-${ym}Z.PDF" 60 || fail "Drukuj wszystko began no job"
pdf=$(wait_for_file "$work/run/26/KSeF-${ym}Z.PDF" 60) || fail "no KSeF-${ym}Z.PDF"
info=$(pdfinfo "$pdf")
echo "$info" | grep -q "^Pages: *3$" || fail "not 3 pages: $info"
echo "$info" | grep -q "^Title: *KSeF-${ym}Z.PDF$" || fail "title: $info"
echo "$info" | grep -q "^Page size: *595 x 842 pts (A4)" || fail "not A4: $info"
text=$(pdftotext -layout "$pdf" -)
for i in 1 40 41 80 81; do
  echo "$text" | grep -q "$(ksef_number "$i")" || fail "entry $i's KSeF number is missing"
  echo "$text" | grep -q "$(gross_amount "$i")" || fail "entry $i's gross amount is missing"
done
[ "$(pdftotext -f 2 -l 2 "$pdf" - | grep -c "ABCDEF0000[4-8][0-9]-01")" -eq 40 ] ||
  fail "page 2 does not hold entries 41 to 80"

# The current sheet (3) alone; then every sheet again, which keeps the first
# file as a backup.
click_until_job click_BBdru "KSeF-${ym}Z-3.PDF" 60 || fail "Drukuj began no job"
one=$(wait_for_file "$work/run/26/KSeF-${ym}Z-3.PDF" 60) || fail "no KSeF-${ym}Z-3.PDF"
pdfinfo "$one" | grep -q "^Pages: *1$" || fail "sheet 3 is not one page"
pdftotext "$one" - | grep -q "$(ksef_number 81)" || fail "sheet 3 lacks entry 81"
cp "$pdf" "$work/first.pdf"
click_until_job click_BBdrw "KSeF-${ym}Z.PDF" 60 || fail "the second run began no job"
# The older file becomes the backup just before the new one takes its name
# from the temporary file.
done_second() {
  [ -e "$work/run/26/KSeF-${ym}Z.BAK" ] && ! compgen -G "$work/run/26/*.tmp" >/dev/null &&
    whole_pdf "$work/run/26/KSeF-${ym}Z.PDF"
}
for _ in $(seq 1 300); do
  done_second && break
  sleep 0.2
done
done_second || fail "no backup and second KSeF-${ym}Z.PDF: $(ls "$work/run/26")"
cmp -s "$work/run/26/KSeF-${ym}Z.BAK" "$work/first.pdf" || fail "the backup is not the first file"
stop_ksef

# A run of 32 sheets stopped once its document has begun leaves no file.
write_register "$work/big/26/KSeF-Z.OKS" 1250
start_ksef "$exe" "$work/big" "$work/big/26/KSeF" "$work/ksef.log" || fail "no window"
click_until_job click_BBdrw "KSeF-${ym}Z.PDF" 60 || fail "the run of 32 sheets did not begin"
click_BBzat
# Printing goes on once the run is over: the current sheet prints.
click_until_job click_BBdru "KSeF-${ym}Z-32.PDF" 120 || fail "no print after the stop"
wait_for_file "$work/big/26/KSeF-${ym}Z-32.PDF" 60 >/dev/null || fail "no KSeF-${ym}Z-32.PDF"
# (KSeF.OKN is the open window's lock file.)
left=$(ls "$work/big/26" | grep -v "^KSeF-Z.OKS$\|^KSeF-${ym}Z-32.PDF$\|^KSeF.OKN$")
[ -z "$left" ] || fail "the stopped run left files: $left"
echo "OK"
