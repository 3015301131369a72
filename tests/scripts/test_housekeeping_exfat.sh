#!/usr/bin/env bash
# The real program under Xvfb whose download folder is the root of an exFAT
# volume (a USB drive, drive D: on some computers): an image mounted through
# FUSE on a loop device. Windows keeps a folder's time on FAT and exFAT when
# a file is made in it, and the root of an exFAT volume has no time at all;
# the script plays that by setting the folder's time back after every
# download, as a browser under Windows would leave it. Each download, made
# as a ".part" renamed to its name, is filed within two ticks: the system's
# change notification tells the program, not the folder's time.
# Usage: bash test_housekeeping_exfat.sh <path of KSeF> <source dir>
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
for tool in Xvfb xdotool mkfs.exfat mount.exfat-fuse losetup; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh installs it)"; exit 0; }
done
[ "$(id -u)" = 0 ] || { echo "SKIP: a loop device needs root"; exit 0; }
[ -c /dev/fuse ] || { echo "SKIP: no /dev/fuse here"; exit 0; }

tmp=$(mktemp -d)
xvfb=
pid=
loop=
dl=$tmp/home/Downloads
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  if mountpoint -q "$dl" 2>/dev/null; then umount "$dl" 2>/dev/null || umount -l "$dl" 2>/dev/null || true; fi
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The volume, at the program's default download folder of a private home.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config
mkdir -p "$dl" "$XDG_CONFIG_HOME" "$tmp/prog" "$tmp/work" "$tmp/26"
truncate -s 16M "$tmp/usb.img"
mkfs.exfat -L PENDRIVE "$tmp/usb.img" >"$tmp/mkfs.log" 2>&1 || { cat "$tmp/mkfs.log"; fail "mkfs.exfat"; }
loop=$(losetup -f --show "$tmp/usb.img" 2>"$tmp/losetup.log") ||
  { echo "SKIP: no loop device: $(cat "$tmp/losetup.log")"; loop=; exit 0; }
mount.exfat-fuse "$loop" "$dl" >"$tmp/mount.log" 2>&1 ||
  { echo "SKIP: FUSE cannot mount here: $(cat "$tmp/mount.log")"; exit 0; }
[ "$(stat -f -c %T "$dl")" = fuseblk ] || fail "the volume is not mounted: $(stat -f -c %T "$dl")"

. "$(dirname "$0")/x11_helpers.sh"
start_xvfb "$tmp" || fail "Xvfb did not start"
cp "$exe" "$tmp/prog/KSeF"
cd "$tmp/work"
"$tmp/prog/KSeF" x "$tmp/26/KSeF" 2611 3330007771 "Firma Testowa" >"$tmp/out.log" 2>&1 &
pid=$!
alive() { kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; fail "the program ended"; }; }
wait_for_window || fail "no window"

filed="$tmp/26/KSeF/11" # the default layout: the month of the invoice
for i in 1 2 3; do
  name=$(printf '5213017228-20261120-%012x-0%d.pdf' "$i" "$i")
  upper=$(tr a-z A-Z <<<"$name")
  { printf '%%PDF-1.7\n'; head -c $((20000 + 30000 * i)) /dev/urandom; printf '\n%%%%EOF\n'; } >"$tmp/$upper"
  kept=$(stat -c %Y "$dl")
  wait_ticks 2 || fail "no ticks" # the program has read the folder as it is
  before=$(ticks_shown)
  cp "$tmp/$upper" "$dl/$name.part"
  mv "$dl/$name.part" "$dl/$name"
  touch -d "@$kept" "$dl" # as Windows keeps it
  [ "$(stat -c %Y "$dl")" = "$kept" ] || fail "the folder's time could not be kept"
  for _ in $(seq 1 600); do
    [ -f "$filed/$upper" ] && [ ! -e "$dl/$name" ] && break
    alive
    sleep 0.1
  done
  after=$(ticks_shown)
  [ -f "$filed/$upper" ] || fail "download $i not filed: $(ls -la "$dl" "$filed" 2>&1)"
  # Seen by the first tick after it arrived, filed by the second; the
  # caption, read at any moment of a tick, may show one more.
  [ $((after - before)) -le 3 ] || fail "download $i filed after $((after - before)) ticks"
  cmp -s "$filed/$upper" "$tmp/$upper" || fail "download $i filed differs"
done
[ ! -e "$dl/old-KSeF" ] || fail "archived: $(ls "$dl/old-KSeF")"
alive
echo "three downloads on an exFAT volume whose folder keeps its time, each filed within two ticks"
