#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (MinGW-w64, POSIX threads, shared DLLs) from
# Debian's own qt6-base source, with Debian's host Qt of the same version as
# QT_HOST_PATH, and installs it into the folder given. Core, Gui, Widgets and
# PrintSupport, with the windows and offscreen platforms; about 60 CPU-minutes.
# tools/qt_mingw_toolkit.sh runs it when no toolkit is at hand.
# Usage: bash tools/build_qt_mingw.sh <install prefix> [work folder]
#   KSEF_QT_SOURCE_ONLY=1 stops after fetching and patching the source, and
#   KSEF_QT_CONFIGURE_ONLY=1 after configuring it (checks of the script).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:?usage: build_qt_mingw.sh <install prefix> [work folder]}
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(nproc)

# The source of the host Qt's own version, so that its moc and rcc match.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "Debian's qt6-base-dev is missing (tools/setup.sh installs it)"; exit 1; }
host_cmake=/usr/lib/$(gcc -print-multiarch)/cmake

# apt-get source needs a deb-src entry; a private apt state keeps the
# system's sources and lists untouched.
src=$work/source
if [ ! -d "$src" ]; then
  apt_dir=$work/apt
  mkdir -p "$apt_dir/lists/partial" "$work/fetch"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src http://deb.debian.org/debian $codename main" >"$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
  mkdir -p "$apt_dir/cache/archives/partial"
  apt-get "${apt_opts[@]}" update -q
  (cd "$work/fetch" && apt-get "${apt_opts[@]}" source -q "qt6-base=$version")
  unpacked=$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  [ -n "$unpacked" ] || { echo "apt-get source qt6-base gave no source folder"; exit 1; }

  # Without Direct2D, Qt 6.4.2 still compiles two DirectWrite blocks that need
  # it, and linking fails: guard them by Direct2D as well.
  guard() {
    local file=$unpacked/$1 condition=$2
    grep -q "^#if $condition\$" "$file" || { echo "no '#if $condition' in $1"; exit 1; }
    sed -i "s/^#if $condition\$/#if $condition \&\& QT_CONFIG(direct2d)/" "$file"
  }
  guard src/printsupport/platform/windows/qprintengine_win.cpp 'QT_CONFIG(directwrite)'
  guard src/plugins/platforms/windows/qwindowsintegration.cpp 'QT_CONFIG(directwrite3)'
  mv "$unpacked" "$src"
fi
[ "${KSEF_QT_SOURCE_ONLY:-}" = 1 ] && { echo "source ready in $src"; exit 0; }

off=(pkg_config network sql dbus testlib concurrent xml opengl vulkan direct2d tabletevent
  zstd icu jpeg gif)
flags=()
for feature in "${off[@]}"; do flags+=("-DFEATURE_$feature=OFF"); done
for lib in zlib pcre2 png freetype harfbuzz doubleconversion; do
  flags+=("-DFEATURE_system_$lib=OFF")
done

build=$work/build
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix.part" \
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_freetype=ON -DFEATURE_windeployqt=OFF "${flags[@]}"
[ "${KSEF_QT_CONFIGURE_ONLY:-}" = 1 ] && { echo "configured in $build"; exit 0; }

cmake --build "$build" --parallel "$jobs"
rm -rf "$prefix.part"
cmake --install "$build"
# Moved in whole, so that a broken build leaves no half toolkit in the cache.
mv -T "$prefix.part" "$prefix"
echo "Qt for MinGW-w64 installed in $prefix"
