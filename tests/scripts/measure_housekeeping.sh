#!/usr/bin/env bash
# Runs the housekeeping benchmarks of a Release build and prints the scan of
# an unchanged download folder of 20000 unrelated files beside its goal
# (under a millisecond), with and without the system's change notification,
# and beside the baseline of the same run: the whole read of that folder,
# which the first scan, a change and the backstop every few seconds cost (CPU
# time, median of five). Printed, not judged.
# Usage: bash measure_housekeeping.sh <Release build folder with the benchmarks>
set -euo pipefail
bench=$1/bench/bench_housekeeping
[ -x "$bench" ] || { echo "SKIP: $bench is not built"; exit 0; }
"$bench" --benchmark_filter='^BM_HousekeepingScan20000Unrelated' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, -v backstop=5 '
    $1 ~ /_median"?$/ {
      name = $1; gsub(/"/, "", name); sub(/(\/repeats:[0-9]+)?_median$/, "", name)
      cpu[name] = $4
    }
    END {
      whole = cpu["BM_HousekeepingScan20000UnrelatedReadWhole"]
      if (whole == "") { print "the benchmarks gave no figures"; exit 1 }
      printf "Housekeeping, 20000 unrelated files, CPU time, median of 5 (ms): the whole read %.3f\n", whole
      printf "  unchanged folder, its time alone        %6.3f = %.3fx the whole read (goal: under 1 ms)\n",
        cpu["BM_HousekeepingScan20000Unrelated"], cpu["BM_HousekeepingScan20000Unrelated"] / whole
      printf "  unchanged folder, with the notification %6.3f = %.3fx the whole read (goal: under 1 ms)\n",
        cpu["BM_HousekeepingScan20000UnrelatedWatched"], cpu["BM_HousekeepingScan20000UnrelatedWatched"] / whole
      printf "  the backstop, a whole read every %d s:  %6.3f a tick on average\n", backstop, whole / backstop
    }'
