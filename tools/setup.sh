#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins libcups2-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wine fonts-liberation fonts-dejavu-core
  xvfb xclip xdotool x11-utils xdg-utils file openbox libxcb1-dev
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils socat
  locales stress-ng exfatprogs exfat-fuse
  g++-mingw-w64-x86-64-posix googletest wine64 qt6-base-dev-tools dpkg-dev
  nsis zip unzip desktop-file-utils icoutils librsvg2-bin libxml2-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The tests run once more under the locale of our users.
if ! locale -a 2>/dev/null | grep -ix 'pl_PL\.utf-\?8' >/dev/null; then
  $sudo localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
fi
