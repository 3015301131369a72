#!/usr/bin/env bash
# Measures how long after its start the program's window is mapped on an X
# display (Xvfb, no window manager), beside the same for a minimal Qt Widgets
# window built from the same toolkit, and prints both: the median of a few
# runs of each, taken in turns, and every run. A measurement, not judged.
# Usage: bash measure_startup.sh <path of KSeF> <folder of minimal_window and time_to_window> [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "$1")
tools=$(realpath "$2")
runs=${3:-7}
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 0; }
for tool in minimal_window time_to_window; do
  [ -x "$tools/$tool" ] || { echo "SKIP: $tools/$tool is not built"; exit 0; }
done

tmp=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$here/x11_helpers.sh"
start_xvfb "$tmp" || { echo "Xvfb did not start"; exit 1; }

# The program on a company with a purchase register, as the accounting
# program starts it.
mkdir -p "$tmp/work" "$tmp/26" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
cp "$here/../data/purchases-register-z.oks" "$tmp/26/KSeF-Z.OKS"
cd "$tmp/work"

# Milliseconds to the window of a program and its arguments; the output of a
# run that maps no window is shown.
timed() {
  "$tools/time_to_window" "$@" 2>"$tmp/out.log" ||
    { echo "no window from $*:" >&2; cat "$tmp/out.log" >&2; return 1; }
}
program=() minimal=() programCpu=() minimalCpu=()
for _ in $(seq 1 "$runs"); do
  read -r wall cpu < <(timed "$exe" x "$tmp/26/KSeF" 2601 3330007771 "Firma Testowa") || exit 1
  program+=("$wall") programCpu+=("$cpu")
  read -r wall cpu < <(timed "$tools/minimal_window") || exit 1
  minimal+=("$wall") minimalCpu+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
p=$(median "${program[@]}") m=$(median "${minimal[@]}")
pc=$(median "${programCpu[@]}") mc=$(median "${minimalCpu[@]}")
echo "Window mapped after start, median of $runs (ms): program $p, minimal Qt window $m," \
  "ratio $(ratio "$p" "$m") (goal: at most 1.5)"
echo "  CPU time used until then (ms, clock ticks of 10): program $pc, minimal $mc," \
  "ratio $(ratio "$pc" "$mc")"
echo "  every run, program: ${program[*]}; minimal: ${minimal[*]}"
