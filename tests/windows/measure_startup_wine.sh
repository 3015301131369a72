#!/usr/bin/env bash
# The start-up of the Windows build under Wine: how long after its start
# KSeF.exe's window is mapped on an X display (Xvfb, no window manager),
# beside the same for the minimal Qt Widgets window built for Windows from the
# same toolkit (bench/minimal_window.cpp), both in one Wine prefix whose
# wineserver stays up between the runs, as on a desktop where Wine already
# runs. Prints the median of a few runs of each, taken in turns, and every
# run. A measurement, not judged.
# Usage: bash measure_startup_wine.sh <Windows build folder> <time_to_window of the Linux build> [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
timer=$(realpath "$2")
runs=${3:-7}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 0; }
[ -x "$wine" ] || { echo "SKIP: wine64 is not installed"; exit 0; }
for f in "$build/KSeF.exe" "$build/bench/minimal_window.exe" "$timer"; do
  [ -f "$f" ] || { echo "SKIP: $f is not built"; exit 0; }
done

tmp=$(mktemp -d)
xvfb=
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  timeout 30 "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$here/../scripts/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }
# The wineserver of a desktop session: up before the program, for every run.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
timeout 120 "$wine" wineboot --init >"$tmp/wineboot.log" 2>&1 ||
  { echo "Wine could not set up its prefix:"; cat "$tmp/wineboot.log"; exit 1; }

# The program on a company with a purchase register, as the accounting
# program starts it.
mkdir -p "$tmp/work" "$tmp/26"
cp "$here/../data/purchases-register-z.oks" "$tmp/26/KSeF-Z.OKS"
prefix_windows="Z:${tmp//\//\\}\\26\\KSeF"
cd "$tmp/work"

# Milliseconds to the window of a Windows program and its arguments; the
# output of a run that maps no window is shown.
timed() {
  timeout 120 "$timer" "$wine" "$@" 2>"$tmp/out.log" ||
    { echo "no window from $*:" >&2; cat "$tmp/out.log" >&2; return 1; }
}
# A first run of each, not counted: Wine builds its caches of a program.
timed "$build/KSeF.exe" x "$prefix_windows" 2601 3330007771 "Firma Testowa" >/dev/null
timed "$build/bench/minimal_window.exe" >/dev/null
program=() minimal=() programCpu=() minimalCpu=()
for _ in $(seq 1 "$runs"); do
  read -r wall cpu < <(timed "$build/KSeF.exe" x "$prefix_windows" 2601 3330007771 "Firma Testowa") ||
    exit 1
  program+=("$wall") programCpu+=("$cpu")
  read -r wall cpu < <(timed "$build/bench/minimal_window.exe") || exit 1
  minimal+=("$wall") minimalCpu+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
p=$(median "${program[@]}") m=$(median "${minimal[@]}")
echo "Under Wine, window mapped after start, median of $runs (ms): KSeF.exe $p," \
  "minimal Qt window $m, ratio $(ratio "$p" "$m"); KSeF.exe adds $((p - m)) ms"
pc=$(median "${programCpu[@]}") mc=$(median "${minimalCpu[@]}")
# On a loaded machine the wall time is mostly waiting; the CPU time is not.
echo "  CPU time of the program's process until then (ms): KSeF.exe $pc, minimal $mc," \
  "ratio $(ratio "$pc" "$mc")"
echo "  every run, KSeF.exe: ${program[*]}; minimal: ${minimal[*]}"
