#!/usr/bin/env bash
# Runs the end-to-end scripts (tests/scripts/test_*.sh) again and again on a
# loaded machine: two busy loops of stress-ng run beside every round. Builds
# nothing: it takes the program already built (build/ unless given).
# Usage: bash tools/stress_e2e.sh [build folder] [rounds, 5 unless given]
# A sanitizer build (build-asan) runs with the options of the test command.
# Each script runs as ctest runs it, with its 300 s limit; its output goes to
# $TMPDIR/ksef-stress/round<n>-<script>.log. Ends with 0 when every round passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${2:-5}
exe=$build/KSeF
[ -x "$exe" ] || { echo "no program at $exe: build it first (tools/build.sh)"; exit 2; }
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (tools/setup.sh)"; exit 2; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

logs=${TMPDIR:-/tmp}/ksef-stress
rm -rf "$logs"
mkdir -p "$logs"
stress=""
stop_stress() {
  if [ -n "$stress" ]; then
    kill "$stress" 2>/dev/null
    wait "$stress" 2>/dev/null
  fi
  stress=""
}
trap stop_stress EXIT

scripts=("$root"/tests/scripts/test_*.sh)
passed_rounds=0
for round in $(seq 1 "$rounds"); do
  # Two busy loops, bounded in case this script is killed without its trap.
  stress-ng --cpu 2 --cpu-method all --timeout $((300 * ${#scripts[@]}))s --quiet &
  stress=$!
  failed=()
  start=$SECONDS
  for script in "${scripts[@]}"; do
    name=$(basename "$script" .sh)
    t=$SECONDS
    if timeout 300 bash "$script" "$exe" "$root" >"$logs/round$round-$name.log" 2>&1; then
      result=passed
    else
      result="FAILED (exit $?)"
      failed+=("$name")
    fi
    printf 'round %d  %-28s %s in %d s\n' "$round" "$name" "$result" $((SECONDS - t))
  done
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  stop_stress
  if [ ${#failed[@]} -eq 0 ]; then
    passed_rounds=$((passed_rounds + 1))
    echo "round $round: all ${#scripts[@]} scripts passed in $((SECONDS - start)) s (load $load)"
  else
    echo "round $round: FAILED ${failed[*]} (logs in $logs) (load $load)"
  fi
done
echo "$passed_rounds of $rounds rounds passed"
[ "$passed_rounds" -eq "$rounds" ]
