#!/usr/bin/env bash
# Runs the register benchmarks of a Release build and prints each beside its
# goal; the load and the import as a ratio to a plain read of the same file,
# into fresh memory, measured in the same run (CPU time, median of five
# repetitions). Printed, not judged: on a shared machine only the ratios mean
# much.
# Usage: bash measure_registers.sh <Release build folder with the benchmarks>
set -euo pipefail
bench=$1/bench/bench_registers
[ -x "$bench" ] || { echo "SKIP: $bench is not built"; exit 0; }
"$bench" --benchmark_filter='^BM_(PlainRead|PlainReadWarm|LoadRegister|CheckDuplicates|CountingCheckDuplicates|Import51Into)15000' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    $1 ~ /_median"?$/ {
      name = $1; gsub(/"/, "", name); sub(/(\/repeats:[0-9]+)?_median$/, "", name)
      cpu[name] = $4
    }
    END {
      floor = cpu["BM_PlainRead15000"]
      if (floor == "") { print "the benchmarks gave no figures"; exit 1 }
      printf "Registers, CPU time, median of 5 (ms): plain read of the full register file %.2f" \
        " (into memory used before: %.2f)\n", floor, cpu["BM_PlainReadWarm15000"]
      printf "  BM_LoadRegister15000     %6.2f = %.2fx the plain read (goal: at most 1.5x)\n",
        cpu["BM_LoadRegister15000"], cpu["BM_LoadRegister15000"] / floor
      printf "  BM_CheckDuplicates15000  %6.2f (goal: under 0.5 ms; the counting map it replaced: %.2f)\n",
        cpu["BM_CheckDuplicates15000"], cpu["BM_CountingCheckDuplicates15000"]
      printf "  BM_Import51Into15000     %6.2f = %.2fx the plain read (goal: at most 10x)\n",
        cpu["BM_Import51Into15000"], cpu["BM_Import51Into15000"] / floor
    }'
