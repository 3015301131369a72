#!/usr/bin/env bash
# Runs every fuzz target of a build for about the given number of seconds,
# all at once, each from a small seed corpus of tests/data. Exits non-zero on a crash.
# Usage: fuzz/run.sh BUILD_DIR SECONDS
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd) || exit 1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=$(find "$build" -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "no fuzz targets in $build" >&2
  exit 1
fi

# The targets run side by side, one core each.
pids=()
for target in $targets; do
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  case "$name" in
    fuzz_load_register) cp "$root"/tests/data/*.oks "$corpus"/ 2>/dev/null ;;
    *) cp "$root"/tests/data/*.txt "$corpus"/ 2>/dev/null ;;
  esac
  mkdir -p "$work/$name.out"
  (cd "$work/$name.out" && exec "$target" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$corpus") >"$work/$name.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in $targets; do
  name=$(basename "$target")
  wait "${pids[$i]}"
  rc=$?
  i=$((i + 1))
  echo "== $name for ${seconds}s"
  tail -n 12 "$work/$name.log"
  if [ $rc -ne 0 ]; then
    echo "!! $name failed (exit $rc); the crashing input is in the log above" >&2
    cp "$work/$name.log" "$build/$name.log" 2>/dev/null || true
    cp "$work/$name.out"/crash-* "$work/$name.out"/leak-* "$work/$name.out"/timeout-* "$build"/ 2>/dev/null || true
    status=1
  fi
done
exit $status
