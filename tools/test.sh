#!/usr/bin/env bash
# Builds and runs every test, each stage once, and says how long each took:
# the plain build (Release, with the benchmarks) and its tests; its unit tests
# and the end-to-end import once more under the Polish locale of our users;
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer; the
# whole program cross-built for Windows and its tests run under Wine; the fuzz
# targets for a bounded time; the measurements, from the plain build's
# benchmarks and programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# stage <name> <command>...: runs one stage and prints its wall time as it
# ends; the table of all stages is printed at the end, also after a failure.
stages=()
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  stages+=("$(printf '%-44s %6s' "$name" "$(minutes $((SECONDS - start)))")")
  echo "-- $name: $(minutes $((SECONDS - start))) (all so far: $(minutes $SECONDS))"
}
summary() {
  local status=$?
  echo "== stages (minutes:seconds)"
  printf '%s\n' "${stages[@]}"
  printf '%-44s %6s\n' "all" "$(minutes $SECONDS)"
  [ "$status" -eq 0 ] || echo "!! stopped by a failure after the stages above"
}
trap summary EXIT

plain_tests() { ctest --test-dir "$root/build" --output-on-failure -j"$jobs"; }
polish_locale() {
  if ! locale -a | grep -ix 'pl_PL\.utf-\?8' >/dev/null; then
    echo "the locale pl_PL.UTF-8 is missing (tools/setup.sh generates it)"; return 1
  fi
  LC_ALL=pl_PL.UTF-8 "$root/build/tests/ksef_tests" --gtest_brief=1
  LC_ALL=pl_PL.UTF-8 bash "$root/tests/scripts/test_import_offscreen.sh" "$root/build/KSeF" "$root"
}
sanitizer_tests() { ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"; }
# The fuzz targets need only the rules: no window, no tests.
fuzz_build() {
  CC=clang CXX=clang++ bash "$root/tools/build.sh" "$root/build-fuzz" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKSEF_BUILD_FUZZ=ON -DKSEF_BUILD_TESTS=OFF -DKSEF_BUILD_QT=OFF
}
measurements() {
  bash "$root/tests/scripts/measure_clipboard_cpu.sh" "$root/build/KSeF"
  bash "$root/tests/scripts/measure_registers.sh" "$root/build"
  bash "$root/tests/scripts/measure_housekeeping.sh" "$root/build"
  bash "$root/tests/scripts/measure_sheet.sh" "$root/build/KSeF" "$root/build/bench"
  bash "$root/tests/scripts/measure_startup.sh" "$root/build/KSeF" "$root/build/bench"
  bash "$root/tests/windows/measure_startup_wine.sh" "$root/build-windows" \
    "$root/build/bench/time_to_window"
}

stage "plain build" bash "$root/tools/build.sh" "$root/build" -DKSEF_BUILD_BENCH=ON
stage "plain tests" plain_tests
stage "unit tests and import under pl_PL.UTF-8" polish_locale
stage "sanitizer build" bash "$root/tools/build.sh" "$root/build-asan" \
  -DCMAKE_BUILD_TYPE=Debug -DKSEF_SANITIZE=ON -DKSEF_TEST_EACH_CASE=OFF
stage "sanitizer tests" sanitizer_tests
stage "Windows build" bash "$root/tools/build_windows.sh" "$root/build-windows"
stage "Windows tests under Wine" bash "$root/tools/test_windows.sh" "$root/build-windows"
stage "fuzz build" fuzz_build
stage "fuzz targets" bash "$root/fuzz/run.sh" "$root/build-fuzz" 60
stage "measurements" measurements
