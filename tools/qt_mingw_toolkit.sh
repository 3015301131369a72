#!/usr/bin/env bash
# Finds the Qt for Windows (MinGW-w64, POSIX threads, shared DLLs) that the
# Windows build links against, and prints the folder that holds its
# lib/cmake/Qt6 on its last line. In this order:
#   1. KSEF_QT_MINGW, a tarball (unpacked once into the cache) or an unpacked prefix;
#   2. the cache, ${XDG_CACHE_HOME:-$HOME/.cache}/ksef/qt6-mingw;
#   3. otherwise tools/build_qt_mingw.sh builds it into the cache, once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ksef
prefix=$cache/qt6-mingw

is_toolkit() { [ -f "$1/lib/cmake/Qt6/qt.toolchain.cmake" ]; }

if [ -n "${KSEF_QT_MINGW:-}" ]; then
  if [ -d "$KSEF_QT_MINGW" ]; then
    is_toolkit "$KSEF_QT_MINGW" || { echo "KSEF_QT_MINGW=$KSEF_QT_MINGW holds no lib/cmake/Qt6" >&2; exit 1; }
    cd "$KSEF_QT_MINGW" && pwd
    exit 0
  fi
  [ -f "$KSEF_QT_MINGW" ] || { echo "KSEF_QT_MINGW=$KSEF_QT_MINGW does not exist" >&2; exit 1; }
  tarball=$(cd "$(dirname "$KSEF_QT_MINGW")" && pwd)/$(basename "$KSEF_QT_MINGW")
  # Each tarball is unpacked once, into a folder named by its checksum; a
  # folder in use by another build is never replaced.
  sum=$(sha256sum "$tarball" | cut -c1-16)
  unpacked=$cache/qt6-mingw-$sum
  if ! is_toolkit "$unpacked"; then
    echo "unpacking $tarball into $unpacked" >&2
    mkdir -p "$cache"
    # Unpacked beside and moved in whole: a broken run leaves no half toolkit.
    tmp=$(mktemp -d "$cache/unpack.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    tar -xJf "$tarball" -C "$tmp"
    toolchain=$(find "$tmp" -path '*/lib/cmake/Qt6/qt.toolchain.cmake' | head -n 1)
    [ -n "$toolchain" ] || { echo "$tarball holds no lib/cmake/Qt6" >&2; exit 1; }
    found=${toolchain%/lib/cmake/Qt6/qt.toolchain.cmake}
    # Another run may have moved in the same toolkit meanwhile.
    mv -T "$found" "$unpacked" 2>/dev/null || is_toolkit "$unpacked" ||
      { echo "cannot move the toolkit to $unpacked" >&2; exit 1; }
  fi
  echo "$unpacked"
  exit 0
fi

if is_toolkit "$prefix"; then
  echo "$prefix"
  exit 0
fi

echo "no Qt for MinGW-w64 in $prefix: building it from Debian's source (about 60 CPU-minutes)" >&2
bash "$root/tools/build_qt_mingw.sh" "$prefix" >&2
is_toolkit "$prefix" || { echo "building Qt for MinGW-w64 failed" >&2; exit 1; }
echo "$prefix"
