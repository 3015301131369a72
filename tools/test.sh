#!/usr/bin/env bash
# Builds and runs every test: the plain build; its unit tests and the
# end-to-end import once more under the Polish locale of our users; the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer; the whole
# program cross-built for Windows and its tests run under Wine; the fuzz targets
# for a bounded time; builds the benchmarks and prints the measurements.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== build and test"
bash "$root/tools/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

echo "== the unit tests and the import once more under pl_PL.UTF-8"
if ! locale -a | grep -ix 'pl_PL\.utf-\?8' >/dev/null; then
  echo "the locale pl_PL.UTF-8 is missing (tools/setup.sh generates it)"; exit 1
fi
LC_ALL=pl_PL.UTF-8 "$root/build/tests/ksef_tests" --gtest_brief=1
LC_ALL=pl_PL.UTF-8 bash "$root/tests/scripts/test_import_offscreen.sh" "$root/build/KSeF" "$root"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$root/tools/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKSEF_SANITIZE=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"

echo "== Windows: the whole program built with MinGW-w64, its tests run under Wine"
bash "$root/tools/test_windows.sh" "$root/build-windows"

if [ -f "$root/fuzz/run.sh" ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ bash "$root/tools/build.sh" "$root/build-fuzz" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKSEF_BUILD_FUZZ=ON -DKSEF_BUILD_TESTS=OFF
  bash "$root/fuzz/run.sh" "$root/build-fuzz" 60
fi

echo "== benchmarks (built, not timed here)"
bash "$root/tools/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
  -DKSEF_BUILD_BENCH=ON -DKSEF_BUILD_TESTS=OFF

echo "== measurements"
bash "$root/tests/scripts/measure_clipboard_cpu.sh" "$root/build/KSeF"
bash "$root/tests/scripts/measure_registers.sh" "$root/build-bench"
bash "$root/tests/scripts/measure_startup.sh" "$root/build-bench/KSeF" "$root/build-bench/bench"
bash "$root/tests/windows/measure_startup_wine.sh" "$root/build-windows" \
  "$root/build-bench/bench/time_to_window"

echo "== the plain tests once more, for the summary"
ctest --test-dir "$root/build" -j"$jobs"
