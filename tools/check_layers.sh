#!/usr/bin/env bash
# Dependencies point one way. Each folder of src/ (and its mirror in tests/)
# has a floor; a file may include its own folder and the folders of lower
# floors, never one above:
#   1 text, ports   2 core   3 registers   4 sheet, print   5 app   6 qt
# On floor 4, print reads the sheet lines with sheet's readers, so print may
# include sheet (not the other way round). tests/fakes stands just above core
# and any test may use it. Prints each offending include; fails on any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
floor() {
  case "$1" in
    text|ports) echo 10 ;; core) echo 20 ;; fakes) echo 25 ;; registers) echo 30 ;;
    sheet|print) echo 40 ;; app) echo 50 ;; qt) echo 60 ;; *) echo "" ;;
  esac
}
bad=0
while IFS= read -r file; do
  own=$(echo "$file" | cut -d/ -f2)
  own_floor=$(floor "$own")
  [ -n "$own_floor" ] || continue
  while IFS= read -r target; do
    [ -n "$target" ] || continue
    [ "$target" = "$own" ] && continue
    target_floor=$(floor "$target")
    [ -n "$target_floor" ] || continue # a header of the same folder or outside src
    [ "$target" = fakes ] && [ "${file%%/*}" = tests ] && continue
    [ "$own" = print ] && [ "$target" = sheet ] && continue
    if [ "$target_floor" -ge "$own_floor" ]; then
      echo "$file includes $target/, which is not below $own/"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u)
done < <(git ls-files -co --exclude-standard src tests | grep -E '\.(h|cpp)$')
if [ "$bad" -ne 0 ]; then
  echo "Layer check failed: move the code to the floor it belongs to, or split rule from orchestration."
  exit 1
fi
echo "Layer check passed."
