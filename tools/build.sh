#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given), with ccache where it
# is installed (a fresh machine builds without it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build}
shift || true
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The precompiled headers carry no date or time of their own.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKSEF_WERROR=ON "${launcher[@]}" "$@" >/dev/null
cmake --build "$out"
