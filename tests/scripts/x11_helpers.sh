# Shared by the end-to-end scripts (sourced, not run).

# A script's `fail` ends the whole script, also when it is called inside
# $(...), whose own exit would hand the script an empty value and let it wait
# on into ctest's limit: it reports on stderr (a substitution would swallow
# stdout) and stops the script itself, whose EXIT trap then cleans up.
trap 'exit 1' TERM
stop_test() {
  [ "${BASHPID:-$$}" = "$$" ] || kill -TERM "$$" 2>/dev/null
  exit 1
}

# Xvfb on a display it chooses itself, answering before the program starts;
# sets DISPLAY and the pid in $xvfb. -noreset: by default the server resets
# when its last client leaves (here xdpyinfo), and a program connecting during
# that reset, which takes long on a loaded machine, is refused.
start_xvfb() { # work folder [screen size, 1280x1024 unless given]
  local attempt
  for attempt in 1 2 3; do
    rm -f "$1/display"
    Xvfb -displayfd 3 -screen 0 "${2:-1280x1024}x24" -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 300); do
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

# The caption counts the ticks: "... wersja X.Y     N     TAG", N the ticks
# before this one, TAG the long operation running (xT the first tick's
# start-up, xS an import, xD the housekeeping, xG painting the sheet).
caption() { xdotool getwindowname "${1:-$window}" 2>/dev/null || true; }
ticks_shown() { # window -> the counter, empty before the first tick
  caption "${1:-$window}" | sed -nE 's/.*wersja [0-9.]+ +([0-9]+).*/\1/p'
}
tag_shown() { # window
  caption "${1:-$window}" | sed -nE 's/.*wersja [0-9.]+ +[0-9]+ +(x[A-Z])$/\1/p'
}

# Waits until the program has run n more ticks than now (the handlers of
# whatever reached it before have run), at most a minute a tick.
wait_ticks() { # n [window]
  local w=${2:-$window} from now deadline=$((SECONDS + 60 * $1))
  from=$(ticks_shown "$w")
  while [ "$SECONDS" -lt "$deadline" ]; do
    now=$(ticks_shown "$w")
    [ -n "$now" ] && [ -n "$from" ] && [ "$now" -ge $((from + $1)) ] && return 0
    [ -z "$from" ] && from=$now
    sleep 0.1
  done
  echo "the program did not tick $1 times: [$(caption "$w")]"
  return 1
}

# Waits until the program has begun a tick with no long operation running:
# whatever it started before (a filing, an import and the sheet they build)
# is over, and the focus is where that work left it.
wait_idle() { # [window]
  local w=${1:-$window} deadline=$((SECONDS + 120))
  wait_ticks 1 "$w" || return 1
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -z "$(tag_shown "$w")" ] && return 0
    wait_ticks 1 "$w" || return 1
  done
  echo "the program stayed busy: [$(caption "$w")]" >&2
  return 1
}

# Records the captions of the window in the background, one a line as
# "counter tag", until the program (pid) ends.
record_ticks() { # pid log [window]
  local w=${3:-$window}
  (
    last=""
    while kill -0 "$1" 2>/dev/null; do
      now=$(caption "$w" | sed -nE 's/.*wersja 3\.5 +([0-9]+) *(x[A-Z])?$/\1 \2/p')
      [ -n "$now" ] && [ "$now" != "$last" ] && echo "$now" >>"$2"
      last=$now
      sleep 0.05
    done
  ) &
}

# How many ticks began idle after the first counter given (up to the second,
# when given), as record_ticks saw them: the ticks that ran the import and the
# housekeeping. Ticks that came inside other work (on a loaded machine, or
# under a sanitizer, while the work lets messages through) show its tag and
# only moved the counter; they are not counted.
idle_ticks_since() { # counter log [last counter]
  awk -v from="$1" -v to="${3:-}" '$1 > from && (to == "" || $1 <= to) && NF == 1 { seen[$1] = 1 }
    END { print length(seen) }' "$2"
}

# Waits for the window of the program with the given pid and for the end of
# its start-up: the first tick shows xT on every tick that comes during it;
# its layout is over when a later tick shows none, and its register and first
# sheet once the counter has gone two ticks further (they let ticks through
# only at their few status lines). Sets $window.
wait_for_start_up() { # pid log
  local ticks deadline=$((SECONDS + 120))
  window=
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -z "$window" ] &&
      window=$(xdotool search --name "Import danych KSeF" 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
      ticks=$(ticks_shown)
      [ -n "$ticks" ] && [ "$ticks" -ge 3 ] && [ "$(tag_shown)" != xT ] && return 0
    fi
    kill -0 "$1" 2>/dev/null || { cat "$2"; echo "the program ended"; return 1; }
    sleep 0.1
  done
  echo "no window past its start-up: [$( [ -n "$window" ] && caption)]"
  return 1
}

# Waits for the program's window (its pid in $pid, its output in
# $tmp/out.log) and past its start-up screen and layout; sets $window, and $dx
# and $dy: how far the window grew from the form's 492 x 272, which the
# controls anchored to the right and the bottom followed.
wait_for_window() {
  local width height
  wait_for_start_up "$pid" "$tmp/out.log" || return 1
  read -r width height < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  dx=$((width - 492))
  dy=$((height - 272))
}

# A click at a point of the window (button 1 unless given). It is queued
# behind everything sent to the program before; what it did is for the caller
# to wait for.
click_at() { xdotool mousemove --window "$window" --sync "$1" "$2" click "${3:-1}"; }

# The text on the X11 clipboard, empty when there is none.
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; }

# Waits until the clipboard holds the text. The program answers the
# clipboard only when it lets messages through, so each look may wait.
wait_for_clipboard() { # text seconds
  local deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# What the keys (xdotool key arguments, e.g. ctrl+c) copy: the clipboard is
# first given a marker of another program, and the copy is whatever replaces
# it. Fails when nothing does within a minute.
copied_by_keys() { # key...
  local marker="marker-$RANDOM$RANDOM" text deadline=$((SECONDS + 60))
  printf '%s' "$marker" | xclip -selection clipboard -i
  wait_for_clipboard "$marker" 30 || { echo "the marker did not reach the clipboard" >&2; return 1; }
  xdotool key "$@"
  while [ "$SECONDS" -lt "$deadline" ]; do
    if text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) && [ "$text" != "$marker" ]; then
      printf '%s\n' "$text"
      return 0
    fi
    sleep 0.1
  done
  echo "the keys $* copied nothing" >&2
  return 1
}
