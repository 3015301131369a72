#!/usr/bin/env bash
# The window under a real window manager (openbox) on Xvfb. First the window
# tests that need one: a window manager that answers late, and switching to
# another program and back. Then the real program, started again and again,
# each time with a fresh openbox: after the start-up layout its frame must
# stand at 1,1 and reach down to 29 pixels above the screen's bottom edge,
# every time, also when the window manager is busy as the program starts.
# Last, once more beside a taskbar 48 pixels high (Windows 11's) at the
# bottom of the screen: the frame must end above it, in the work area that
# the window manager names; and once beside a panel along the top and a
# taskbar on the left edge: the frame must begin below and beside them, as
# the work area that Qt reports from the window manager says.
# Usage: bash test_window_openbox.sh <path of KSeF> <source dir> [starts]
set -uo pipefail
ksef=$(realpath "$1")
tests="$(dirname "$ksef")/tests/ksef_qt_tests"
starts=${3:-${KSEF_OPENBOX_STARTS:-10}}
for tool in Xvfb openbox xdotool xwininfo xprop xmessage; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/setup.sh)"; exit 1; }
done

tmp=$(mktemp -d)
xvfb= manager= app=
panels=()
stop() { # pid...
  for p in "$@"; do
    [ -n "$p" ] || continue
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
cleanup() {
  stop "$app" "${panels[@]}" "$manager" "$xvfb"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; stop_test; }

# Without -noreset the server restarts whenever its last client leaves, as it
# does between two starts, and a program connecting then fails.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 1 300); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# shellcheck source=x11_helpers.sh
. "$(dirname "$0")/x11_helpers.sh"

start_manager() {
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  manager=$!
}
# Running: the window that the root names as the window manager's own exists
# (the name stays on the root after a window manager has ended).
manager_ready() {
  local check
  for _ in $(seq 1 300); do
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q Openbox && return 0
    sleep 0.1
  done
  return 1
}

# A panel: a window along an edge that reserves its room there (a strut).
# The window manager leaves it out of the work area it names.
start_panel() { # name geometry strut(left, right, top, bottom and their spans)
  local id=""
  xmessage -name "$1" -geometry "$2" pasek >/dev/null 2>&1 &
  panels+=($!)
  for _ in $(seq 1 300); do
    id=$(xdotool search --classname "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || return 1
  xprop -id "$id" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "$3"
}
# Waits until the window manager names the work area.
work_area_is() { # "left, top, width, height"
  local area
  for _ in $(seq 1 300); do
    # One area a desktop; the panels stand on the first, the current one.
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | cut -d, -f1-4)
    [ "$area" = "$1" ] && return 0
    sleep 0.1
  done
  echo "work area: $area, not $1" >&2
  return 1
}
start_taskbar() { # height
  start_panel ksef-taskbar "1280x$1+0+$((screen_height - $1))" \
    "0, 0, 0, $1, 0, 0, 0, 0, 0, 0, 0, 1279" &&
    work_area_is "0, 0, 1280, $((screen_height - $1))"
}
# A panel along the top, 30 pixels high, and a taskbar on the left, 60 wide.
start_top_and_left_panels() {
  start_panel ksef-top "1280x30+0+0" "0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0" &&
    start_panel ksef-left "60x$((screen_height - 30))+0+30" \
      "60, 0, 0, 0, 30, $((screen_height - 1)), 0, 0, 0, 0, 0, 0" &&
    work_area_is "60, 30, 1220, $((screen_height - 30))"
}

# The window tests under openbox.
if [ -x "$tests" ]; then
  start_manager
  manager_ready || fail "openbox did not start"
  KSEF_WINDOW_MANAGER=openbox KSEF_WINDOW_MANAGER_PID=$manager \
    "$tests" --gtest_filter='WindowManagerTest.*' >"$tmp/tests.log" 2>&1 ||
    { cat "$tmp/tests.log"; fail "window tests under openbox"; }
  grep -q 'SKIPPED' "$tmp/tests.log" && { cat "$tmp/tests.log"; fail "window tests skipped"; }
  grep -E '^\[  PASSED  \]' "$tmp/tests.log"
  stop "$manager"
  manager=
fi

# The real program, each time with a window manager just started. The last
# time the window manager is held still until the program has made its
# window, as one that is busy at the start of a session.
mkdir -p "$tmp/run/26"
cd "$tmp/run"
screen_height=1024
placed=0
for n in $(seq 1 $((starts + 2))); do
  start_manager
  manager_ready || fail "openbox did not start"
  expected="1,1 height $((screen_height - 29))"
  if [ "$n" -eq $((starts + 1)) ]; then
    start_taskbar 48 || fail "start $n: no taskbar"
    expected="1,1 height $((screen_height - 48 - 2))"
  elif [ "$n" -eq $((starts + 2)) ]; then
    start_top_and_left_panels || fail "start $n: no panels along the top and the left"
    expected="61,31 height $((screen_height - 30 - 2))"
  fi
  busy=$([ "$n" -eq "$starts" ] && echo 1)
  [ -n "$busy" ] && kill -STOP "$manager"
  "$ksef" x "$tmp/run/26/KSeF" 2611 3330007771 'Firma Demo Sp. z o.o.' >"$tmp/ksef.log" 2>&1 &
  app=$!
  if [ -n "$busy" ]; then
    # Held until the program has made its window and asked for it to be
    # shown: the window manager has not answered, and the first tick waits
    # for the window to be on the screen (a few seconds at most).
    made=""
    for _ in $(seq 1 600); do
      w=$(xdotool search --name "Import danych KSeF" 2>/dev/null | head -1)
      [ -n "$w" ] && made=1 && break
      kill -0 "$app" 2>/dev/null || { cat "$tmp/ksef.log"; fail "start $n: KSeF ended"; }
      sleep 0.1
    done
    kill -CONT "$manager"
    [ -n "$made" ] || fail "start $n: no window while the window manager was held"
  fi
  window=""
  for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --name "Import danych KSeF" 2>/dev/null | head -1)
    if [ -n "$window" ]; then
      ticks=$(ticks_shown)
      [ -n "$ticks" ] && [ "$ticks" -ge 2 ] && [ "$(tag_shown)" != xT ] && break
    fi
    kill -0 "$app" 2>/dev/null || { cat "$tmp/ksef.log"; fail "start $n: KSeF ended"; }
    sleep 0.1
  done
  [ -n "$window" ] || fail "start $n: no window"
  frame() {
    local info x y h left top bottom
    info=$(xwininfo -id "$window" 2>/dev/null)
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    h=$(awk '/Height:/ { print $2 }' <<<"$info")
    # left, right, top, bottom
    read -r left _ top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
      sed -n 's/.*= //; s/,/ /gp')
    echo "$((x - left)),$((y - top)) height $((h + top + bottom))"
  }
  # The window manager grants the layout's requests in its own time: the
  # frame must come to its place, and still be there two ticks later.
  for when in "after the layout" "two ticks later"; do
    if [ "$when" = "two ticks later" ]; then
      wait_ticks 2 >/dev/null || fail "start $n: the program does not tick"
    else
      for _ in $(seq 1 300); do
        [ "$(frame)" = "$expected" ] && break
        sleep 0.1
      done
    fi
    [ "$(frame)" = "$expected" ] || fail "start $n, $when: frame at $(frame), not at $expected"
  done
  placed=$((placed + 1))
  stop "$app" "${panels[@]}" "$manager"
  app= manager=
  panels=()
done
echo "OK: placed at 1,1 and $((screen_height - 29)) high in $((placed - 2)) of $starts starts" \
  "under openbox, $((screen_height - 50)) high above a taskbar of 48, and at 61,31 and" \
  "$((screen_height - 32)) high beside panels along the top and the left"
