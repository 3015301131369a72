# Shared by the printing scripts (sourced, not run): a register file of the
# current month, the program and clicks on its buttons.

# shellcheck source=x11_helpers.sh
. "$(dirname "${BASH_SOURCE[0]}")/x11_helpers.sh"

# The record is built as printf %b escapes, without starting a process per
# field: a length byte, the characters, zero bytes up to the field's width.
zeros=$(printf '\\000%.0s' {1..64})
field() { # width value
  local length
  printf -v length '\\0%03o' "${#2}"
  record+="$length$2${zeros:0:$((4 * ($1 - ${#2})))}"
}

# A purchase register of n entries of this month: entry i has the KSeF number
# 5260000000-20YYMM15-ABCDEF<i, 6 digits>-01 and the gross amount 1<i, 4 digits>,07.
write_register() { # file n
  local ym i id net gross record
  ym=$(date +%y%m)
  for ((i = 1; i <= $2; i++)); do
    printf -v id '%06d' "$i"
    printf -v net '1%04d,00' "$i"
    printf -v gross '1%04d,07' "$i"
    record=""
    field 4 "$ym"
    field 6 "${ym}15"
    field 10 "$((5260000000 + i))"
    field 50 "Dostawca numer $i"
    field 35 "5260000000-20${ym}15-ABCDEF$id-01"
    field 20 "FV/$i/20${ym:0:2}"
    field 10 "15.${ym:2:2}.20${ym:0:2}"
    field 10 "15.${ym:2:2}.20${ym:0:2}"
    field 10 "$net"
    field 10 "$gross"
    field 10 "0,07"
    field 10 "Online"
    printf '%bA\0\0' "$record"
  done >"$1"
}

ksef_number() { # i
  printf '5260000000-20%s15-ABCDEF%06d-01' "$(date +%y%m)" "$1"
}
gross_amount() { # i
  printf '1%04d,07' "$1"
}

# Starts the program on a data folder and waits for its window and the end of
# its start-up; sets $app (the pid), $window and $width (the client width
# after the layout).
start_ksef() { # exe run-folder data-prefix log
  (cd "$2" && exec "$1" x "$3" "$(date +%y%m)" 3330007771 'Firma Testowa') >"$4" 2>&1 &
  app=$!
  wait_for_start_up "$app" "$4" || return 1
  width=$(xdotool getwindowgeometry "$window" | sed -nE 's/.*Geometry: ([0-9]+)x.*/\1/p')
}

# A click in the middle of a control anchored to the top right, given by its
# place on the 492 pixel wide form.
click_right() { # left top width height
  local x=$((1 + width - 492 + $1 + $3 / 2)) y=$((1 + $2 + $4 / 2))
  xdotool mousemove "$x" "$y" click 1
}
click_BBdru() { click_right 166 36 109 24; }
click_BBdrw() { click_right 286 36 199 24; }
click_BBzat() { click_right 315 65 170 26; }
# The sheet list has the focus after start-up; Up chooses the sheet before.
# The choice is handled at once and its build lets messages through only at
# its start and end: two ticks later, with no long operation shown, the sheet
# is in place.
previous_sheet() {
  xdotool mousemove 100 300 key Up
  wait_ticks 2 || return 1
  while [ -n "$(tag_shown)" ]; do wait_ticks 1 || return 1; done
}

# Stops the program started by start_ksef.
stop_ksef() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  app=""
}

# Clicks until a job begins: each job first puts its name on the clipboard.
# A click while another job runs finds the button locked (the buttons are
# locked for the whole of a job) and is repeated, but only once the program
# has certainly handled it: two ticks later, with the clipboard answering and
# holding something else.
click_until_job() { # click-function job-name seconds
  local deadline=$((SECONDS + $3)) from now text
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$1"
    from=$(ticks_shown)
    while [ "$SECONDS" -lt "$deadline" ]; do
      if text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null); then
        [ "$text" = "$2" ] && return 0
        now=$(ticks_shown)
        [ -n "$now" ] && [ -n "$from" ] && [ "$now" -ge $((from + 2)) ] && break
      fi
      sleep 0.1
    done
  done
  return 1
}

# A whole PDF: it ends with %%EOF (and line ends) and pdfinfo reads it.
whole_pdf() { # file
  [ "$(tail -c 32 "$1" 2>/dev/null | tr -d '\r\n' | tail -c 5)" = "%%EOF" ] &&
    pdfinfo "$1" >/dev/null 2>&1
}

# Waits until a file matching the pattern is there whole and prints its name.
# A PDF (by its name or its first bytes) is whole as whole_pdf says: cups-pdf
# writes its file in place. Other files are taken as whole once they are there
# (the program writes under a temporary name and renames).
wait_for_file() { # glob seconds
  local f deadline=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$deadline" ]; do
    f=$(compgen -G "$1" | head -1)
    if [ -n "$f" ]; then
      case "$f" in
      *.[pP][dD][fF]) whole_pdf "$f" && { echo "$f"; return 0; } ;;
      *) if [ "$(head -c 5 "$f")" = "%PDF-" ]; then
           whole_pdf "$f" && { echo "$f"; return 0; }
         elif [ -s "$f" ]; then
           echo "$f"; return 0
         fi ;;
      esac
    fi
    sleep 0.2
  done
  return 1
}

# A CUPS scheduler of the test's own: its configuration in a folder, listening
# on <folder>/cups.sock. Further cupsd.conf directives may follow the folder.
write_cups_config() { # folder [directive...]
  local c=$1 directive
  shift
  mkdir -p "$c/conf" "$c/spool/tmp" "$c/cache" "$c/state" "$c/log" "$c/out"
  chmod 1777 "$c/spool/tmp"
  {
    printf 'Listen %s\n' "$c/cups.sock"
    printf '%s\n' "LogLevel info" "WebInterface No" "Browsing No" "DefaultAuthType None"
    for directive in "$@"; do printf '%s\n' "$directive"; done
    cat <<EOF
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  } >"$c/cupsd.conf"
  cat >"$c/cups-files.conf" <<EOF
ServerRoot $c/conf
RequestRoot $c/spool
TempDir $c/spool/tmp
CacheDir $c/cache
StateDir $c/state
ErrorLog $c/log/error_log
AccessLog $c/log/access_log
PageLog $c/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
EOF
}

# Starts the scheduler configured by write_cups_config (which it runs with the
# same arguments) and waits until it answers; sets $cupsd, its pid, and
# $socket, where it listens.
start_cups() { # folder [directive...]
  local c=$1
  write_cups_config "$@"
  socket=$c/cups.sock
  cupsd -f -c "$c/cupsd.conf" -s "$c/cups-files.conf" >"$c/cupsd.out" 2>&1 &
  cupsd=$!
  for _ in $(seq 1 300); do
    lpstat -h "$socket" -r 2>/dev/null | grep -q "is running" && return 0
    sleep 0.2
  done
  cat "$c/cupsd.out" >&2
  return 1
}

# A cups-pdf queue of that scheduler, which writes its PDFs into the out
# folder; cups-pdf reads its settings only from /etc/cups/cups-pdf-<queue>.conf.
add_pdf_queue() { # folder queue out
  printf 'Out %s\nAnonDirName %s\n' "$3" "$3" >"/etc/cups/cups-pdf-$2.conf"
  lpadmin -h "$1/cups.sock" -p "$2" -E -v "cups-pdf:/$2" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>"$1/lpadmin.log" || { cat "$1/lpadmin.log" >&2; return 1; }
}

# A printing script's failure, with what the program ($work/ksef.log) and the
# test's scheduler in $work said; ends the script.
fail_printing() {
  {
    echo "FAIL: $*"
    [ -f "$work/ksef.log" ] && cat "$work/ksef.log"
    [ -f "$work/log/error_log" ] && grep -E "^[EW]" "$work/log/error_log" | tail -20
  } >&2
  stop_test
}

# Ends the script as skipped (exit 0) where the tools are missing or no
# cups-pdf queue can be made: that needs root, the scheduler and the backend.
skip_without_cups_pdf() { # tool...
  local tool
  for tool in "$@" cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
  done
  if [ "$(id -u)" != 0 ] || [ ! -e /usr/lib/cups/backend/cups-pdf ] ||
    [ ! -e /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
    echo "SKIP: a cups-pdf queue needs root and printer-driver-cups-pdf"
    exit 0
  fi
}
