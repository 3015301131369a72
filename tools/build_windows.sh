#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows with MinGW-w64 against the
# Qt toolkit of tools/qt_mingw_toolkit.sh: KSeF.exe, tests/ksef_tests.exe and
# tests/ksef_qt_tests.exe, each with the DLLs it needs beside it, so that they
# run under Wine (or on Windows) as they are.
# Usage: bash tools/build_windows.sh [build folder, default build-windows] [cmake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
shift || true

qt=$(bash "$root/tools/qt_mingw_toolkit.sh" | tail -n 1)
if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "no Qt for MinGW-w64 at '$qt'"; exit 1
fi
# Debian's host Qt runs moc and rcc for the cross-build; it must be the same
# version as the toolkit.
host_cmake=/usr/lib/$(gcc -print-multiarch)/cmake
if [ ! -d "$host_cmake/Qt6CoreTools" ]; then
  echo "Debian's host Qt (qt6-base-dev-tools) is missing (tools/setup.sh installs it)"; exit 1
fi

# A build folder configured against another toolkit keeps that one's paths in
# its cache (CMake ignores a changed toolchain file): start it afresh.
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
if [ -f "$out/CMakeCache.txt" ] &&
  [ "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$out/CMakeCache.txt")" != "$toolchain" ]; then
  rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
fi

# The toolkit's toolchain file names the one it was built with by a path of
# the machine that built it: ours is chainloaded instead.
bash "$root/tools/build.sh" "$out" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_PREFIX_PATH="$qt" -DKSEF_BUILD_BENCH=ON "$@"

# The DLLs beside each program: Qt's, its platform and style plugins, and the
# MinGW runtime of Debian's packages.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
runtime=("$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll"
  "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
for f in "${runtime[@]}"; do
  [ -f "$f" ] || { echo "the MinGW-w64 runtime DLL $f is missing"; exit 1; }
done
for dir in "$out" "$out/tests" "$out/bench"; do
  [ -d "$dir" ] || continue
  cp -u "$qt"/bin/Qt6{Core,Gui,Widgets,PrintSupport}.dll "${runtime[@]}" "$dir/"
  for plugin in platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll \
    styles/qwindowsvistastyle.dll imageformats/qico.dll; do
    [ -f "$qt/plugins/$plugin" ] || continue
    mkdir -p "$dir/$(dirname "$plugin")"
    cp -u "$qt/plugins/$plugin" "$dir/$plugin"
  done
done
