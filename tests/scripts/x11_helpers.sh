# Shared by the end-to-end scripts (sourced, not run).

# Xvfb on a display it chooses itself, answering before the program starts;
# sets DISPLAY and the pid in $xvfb.
start_xvfb() { # work folder
  local attempt
  for attempt in 1 2 3; do
    rm -f "$1/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 100); do
      [ -s "$1/display" ] && break
      sleep 0.1
    done
    if [ -s "$1/display" ]; then
      export DISPLAY=":$(tr -d '\n' <"$1/display")"
      unset WAYLAND_DISPLAY
      export QT_QPA_PLATFORM=xcb
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    xvfb=""
  done
  cat "$1/xvfb.log"
  return 1
}
