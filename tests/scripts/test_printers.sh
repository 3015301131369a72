#!/usr/bin/env bash
# Printers through CUPS: without any printer the program starts normally with an
# empty list; a cups-pdf queue made the default is listed by the printer adapter,
# reported as the default and chosen by the window.
# Called as: test_printers.sh <path of KSeF> <source dir>
set -u
ksef=$1
tests=$(dirname "$ksef")/tests/ksef_qt_tests
[ -x "$tests" ] || { echo "SKIP: $tests is not built"; exit 0; }

work=$(mktemp -d)
queue=KSeF_Test_PDF
cupsd_pid=""
app=""
queue_added=""
previous_default=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  if [ -n "$queue_added" ]; then
    lpadmin -x "$queue" 2>/dev/null
    [ -n "$previous_default" ] && lpadmin -d "$previous_default" 2>/dev/null
  fi
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen

# 1. No printer at all: the client library finds no scheduler.
mkdir -p "$work/prog" "$work/run/26"
cp "$ksef" "$work/prog/KSeF"
# The start-up reads the printers before its first tick, which takes the
# company's window lock.
(cd "$work/run" && CUPS_SERVER="$work/no-scheduler.sock" exec "$work/prog/KSeF" \
  x "$work/run/26/KSeF" 2611 3330007771 'Firma Demo' >"$work/ksef.log" 2>&1) &
app=$!
for _ in $(seq 1 600); do
  [ -f "$work/run/26/KSeF.OKN" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$app" 2>/dev/null; then
  wait "$app"
  rc=$?
  app=""
  cat "$work/ksef.log"
  fail "without printers KSeF ended early (exit $rc)"
fi
[ -f "$work/run/26/KSeF.OKN" ] || fail "without printers the start-up stopped before its first tick"
kill "$app" && wait "$app" 2>/dev/null
app=""
CUPS_SERVER="$work/no-scheduler.sock" KSEF_EXPECT_NO_PRINTER=1 \
  "$tests" --gtest_filter='QtPrinterTest.*:WindowTest.PrinterListOfTheSystem' ||
  fail "adapter tests without printers"

# 2. A real queue, which needs root and CUPS with the cups-pdf backend.
if [ "$(id -u)" != 0 ] || ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null ||
  [ ! -e /usr/lib/cups/backend/cups-pdf ] || [ ! -e /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
  echo "SKIP: a CUPS queue needs root, cupsd, lpadmin and printer-driver-cups-pdf"
  exit 0
fi
running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }
if ! running; then
  cupsd -f >"$work/cupsd.log" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 300); do running && break; sleep 0.2; done
  running || { cat "$work/cupsd.log"; fail "cupsd did not start"; }
fi
previous_default=$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>"$work/lpadmin.log" ||
  { cat "$work/lpadmin.log"; fail "lpadmin could not add $queue"; }
queue_added=1
lpadmin -d "$queue" || fail "lpadmin could not make $queue the default"

KSEF_EXPECT_PRINTER=$queue \
  "$tests" --gtest_filter='QtPrinterTest.*:WindowTest.PrinterListOfTheSystem' ||
  fail "adapter tests with $queue"
echo "OK"
