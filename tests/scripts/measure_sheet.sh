#!/usr/bin/env bash
# What the sheet costs, each figure beside its goal; printed, not judged:
# - the program's peak memory (VmHWM) once its start-up is over, on a company
#   whose purchase register is full (15000 entries, 1300 of them in the month
#   shown), beside a bare Qt window's (bench/minimal_window.cpp) once it has
#   painted, both on the same X server: at scale 1 on a 1920x1080 screen, at
#   scale 2 on a 3840x2160 one, and at scale 2 on Xvfb's usual 1280x1024;
# - BuildSheet and PaintSheet of a full sheet of 40 rows on the real canvas at
#   pixel ratio 1 and 2 (bench_sheet_qt, CPU time, median of five).
# Usage: bash measure_sheet.sh <path of KSeF> <bench folder of the same build>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
tools=$(realpath "$2")
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 0; }
for tool in minimal_window bench_sheet_qt; do
  [ -x "$tools/$tool" ] || { echo "SKIP: $tools/$tool is not built"; exit 0; }
done

tmp=$(mktemp -d)
xvfb= pid=
cleanup() {
  for p in $pid $xvfb; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$here/x11_helpers.sh"

mkdir -p "$tmp/work" "$tmp/26" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
# A full purchase register in day order: 13700 entries over the months 1 to
# 11, then 1300 in December, the month the program shows after its start.
perl -e '
  sub field { my ($width, $text) = @_; pack("C a$width", length($text), $text) }
  for my $i (0 .. 14999) {
    my ($month, $day) = $i < 13700 ? (1 + int($i * 11 / 13700), 1 + $i % 28) : (12, 1 + ($i - 13700) % 28);
    my $key = sprintf("26%02d%02d", $month, $day);
    my $date = sprintf("%02d.%02d.2026", $day, $month);
    print field(4, substr($key, 0, 4)), field(6, $key), field(10, "5261040828"),
      field(50, "Hurtownia Materialow Budowlanych Sp. z o.o. nr $i"),
      field(35, sprintf("5261040828-2026%02d%02d-%012X-00", $month, $day, $i)),
      field(20, "FV/$i/2026"), field(10, $date), field(10, $date),
      field(10, "1000,00"), field(10, "1230,00"), field(10, "230,00"), field(10, "Online"),
      "A", chr(0), chr($i % 9 == 0 ? 1 : 0);
  }' >"$tmp/26/KSeF-Z.OKS"
[ "$(stat -c %s "$tmp/26/KSeF-Z.OKS")" = 3000000 ] || { echo "the register was not made" >&2; exit 1; }

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

echo "Sheet: peak memory once started, with 15000 entries, 1300 in the month shown (MB):"
for setup in 1920x1080:1 3840x2160:2 1280x1024:2; do
  screen=${setup%:*} scale=${setup#*:}
  start_xvfb "$tmp" "$screen" || { echo "Xvfb did not start" >&2; exit 1; }

  (cd "$tmp/work" && exec env QT_SCALE_FACTOR=$scale "$exe" x "$tmp/26/KSeF" 2601 3330007771 \
    "Firma Testowa" >"$tmp/out.log" 2>&1) &
  pid=$!
  wait_for_start_up "$pid" "$tmp/out.log" >&2 || exit 1
  wait_idle >&2 || exit 1
  program=$(peak_kb "$pid")
  stop "$pid"

  QT_SCALE_FACTOR=$scale "$tools/minimal_window" --say-painted >"$tmp/minimal.log" 2>&1 &
  pid=$!
  xdotool search --sync --name '^Minimal painted$' >/dev/null 2>&1 ||
    { cat "$tmp/minimal.log" >&2; echo "the bare window did not paint" >&2; exit 1; }
  minimal=$(peak_kb "$pid")
  stop "$pid"
  pid=
  stop "$xvfb"
  xvfb=

  goal=$((scale == 1 ? 15 : 25))
  awk -v p="$program" -v m="$minimal" -v s="$scale" -v g="$goal" -v screen="$screen" 'BEGIN {
    printf "  scale %d (%s): program %.1f, bare Qt window %.1f, difference %.1f" \
      " (goal: at most %d) = %.2f of the goal\n", s, screen, p / 1024, m / 1024, (p - m) / 1024, g,
      (p - m) / 1024 / g }'
done

QT_QPA_PLATFORM=offscreen "$tools/bench_sheet_qt" --benchmark_filter='^BM_BuildAndPaintFullSheet/' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    $1 ~ /_median"?$/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/.*ratio:/, "", name)
      cpu[name] = $4
    }
    END {
      if (cpu[1] == "" || cpu[2] == "") { print "the sheet benchmark gave no figures"; exit 1 }
      print "Sheet: BuildSheet and PaintSheet of 40 rows, CPU time, median of 5 (ms):"
      printf "  ratio 1: %.2f (goal: at most 5) = %.2f of the goal\n", cpu[1], cpu[1] / 5
      printf "  ratio 2: %.2f (goal: at most 8) = %.2f of the goal\n", cpu[2], cpu[2] / 8
    }'
