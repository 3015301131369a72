#!/usr/bin/env bash
# Runs the register benchmarks of a Release build and prints each beside its
# floor, the plain file work of the same size measured in the same run, and
# the ratio against its goal (CPU time, median of five repetitions):
# - a load as every load after the first, beside a read of the register file
#   into memory used before (goal: at most 3x);
# - the first load of a program, beside a read into fresh memory (at most 1.5x);
# - the import of 51 rows into 15000 entries, beside reading the register file
#   and writing it and a hint list of its size into new files, unsynced
#   (at most 5x);
# - the duplicate check, beside its goal and the counting map it replaced.
# Printed, not judged: on a shared machine only the ratios mean much.
# Usage: bash measure_registers.sh <Release build folder with the benchmarks>
set -euo pipefail
bench=$1/bench/bench_registers
[ -x "$bench" ] || { echo "SKIP: $bench is not built"; exit 0; }
"$bench" --benchmark_filter='^BM_(PlainRead|PlainReadWarm|LoadRegister|LoadRegisterFirst|CheckDuplicates|CountingCheckDuplicates|ImportFloor|Import51Into)15000' \
  --benchmark_repetitions=5 --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null |
  awk -F, '
    $1 ~ /_median"?$/ {
      name = $1; gsub(/"/, "", name); sub(/(\/repeats:[0-9]+)?_median$/, "", name)
      cpu[name] = $4
    }
    function line(label, figure, floorName, goal) {
      floor = cpu[floorName]
      if (figure == "" || floor == "" || floor == 0) { print "  " label ": no figures"; bad = 1; return }
      printf "  %-34s %7.3f beside %-24s %7.3f = %5.2fx (goal: at most %sx) = %.2f of the goal\n",
        label, figure, floorName, floor, figure / floor, goal, figure / floor / goal
    }
    END {
      if (cpu["BM_PlainRead15000"] == "") { print "the benchmarks gave no figures"; exit 1 }
      print "Registers, 15000 entries, CPU time, median of 5 (ms), each beside its floor:"
      line("BM_LoadRegister15000 (warm)", cpu["BM_LoadRegister15000"], "BM_PlainReadWarm15000", 3)
      line("BM_LoadRegisterFirst15000", cpu["BM_LoadRegisterFirst15000"], "BM_PlainRead15000", 1.5)
      line("BM_Import51Into15000", cpu["BM_Import51Into15000"], "BM_ImportFloor15000", 5)
      printf "  %-34s %7.3f (goal: under 0.5 ms; the counting map it replaced: %.3f)\n",
        "BM_CheckDuplicates15000", cpu["BM_CheckDuplicates15000"], cpu["BM_CountingCheckDuplicates15000"]
      exit bad
    }'
