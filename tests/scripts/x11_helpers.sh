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

# A private desktop in $tmp/home whose handler of the given MIME types (as
# xdg-open finds it) records every address or file it is asked to open, one a
# line, in the record file.
stand_in_desktop() { # record-file mime-type...
  local record=$1 types="" defaults="" type
  shift
  unset BROWSER XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION
  export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
  export XDG_DATA_DIRS="$tmp/none"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$record" >"$tmp/stand-in.sh"
  chmod +x "$tmp/stand-in.sh"
  for type in "$@"; do
    types+="$type;"
    defaults+="$type=ksef-test-stand-in.desktop"$'\n'
  done
  printf '[Desktop Entry]\nType=Application\nName=Stand-in\nExec=%s %%u\nMimeType=%s\n' \
    "$tmp/stand-in.sh" "$types" >"$XDG_DATA_HOME/applications/ksef-test-stand-in.desktop"
  printf '[Default Applications]\n%s' "$defaults" >"$XDG_CONFIG_HOME/mimeapps.list"
}

# Waits for the program's window (its pid in $pid, its output in
# $tmp/out.log) and past its start-up screen and layout; sets $window, and $dx
# and $dy: how far the window grew from the form's 492 x 272, which the
# controls anchored to the right and the bottom followed.
wait_for_window() {
  local width height
  window=
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "Import danych KSeF" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/out.log"; echo "the program ended"; return 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window"; return 1; }
  sleep 3
  read -r width height < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  dx=$((width - 492))
  dy=$((height - 272))
}

# A click at a point of the window (button 1 unless given).
click_at() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; sleep 0.3; }
# The text on the X11 clipboard, empty when there is none.
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; }
