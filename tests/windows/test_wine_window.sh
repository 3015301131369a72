#!/usr/bin/env bash
# KSeF.exe, the Windows build, in its real window under Wine on Xvfb, with a
# private Wine prefix, on companies given with Windows paths (Z:\...):
#  1. a table put on the X11 clipboard by xclip, bridged by Wine, is imported;
#     register and hint list are byte-identical to the Linux program's;
#  2. a click marks a row and "Zaznacz" clears the marks (the history, copied
#     line by line with Ctrl+C, says so, and the register is saved);
#  3. an invoice PDF downloaded into drive D:, the default download folder,
#     is filed beside its register entry within two ticks, though the folder
#     keeps its time as Windows keeps it on FAT and exFAT (D: is the root of
#     an exFAT volume mounted through FUSE where the test may mount one);
#  4. a second KSeF.exe on the same company, under a Polish Windows (code page
#     1250), saves without losing the entries the first one imported meanwhile
#     (a name among them with characters outside the BMP, each stored as one
#     "?", as the Linux program stores it);
#  5. "Drukuj wszystko" writes one PDF page per sheet, to " Plik PDF" and,
#     where Wine offers the test's own CUPS queue as a Windows printer, to it;
#  6. "Koniec" ends every window, the English and the Polish ones;
#  7. without drive D:, the default download folder is the user's own: a
#     download is filed from C:\users\Łukasz\Downloads, and, in a prefix of a
#     user "Олена" whose name CP1250 cannot hold, from C:\users\Олена\Downloads,
#     which the history says cannot be kept in KSeF.INI;
#  8. installed for the user "Олена" alone (C:\users\Олена\AppData\Local\
#     Programs\KSeF), the program saves its settings into KSeF.INI there
#     (CP1250 inside) and the next start reads them back, and the demo runs in
#     that user's temporary folder, filing its own invoice.
# Every Wine step is bounded by timeout; every wait polls for its event.
# Usage: bash test_wine_window.sh <folder of KSeF.exe and its DLLs> <repo root> [Linux KSeF]
# Without the Linux program the purchases are compared with tests/data.
set -uo pipefail
started=$SECONDS
dist=$(realpath "$1")
src=$(realpath "$2")
linux=${3:+$(realpath "$3")}
data="$src/tests/data"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
for tool in Xvfb xdotool xclip iconv pdfinfo timeout; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "FAIL: wine64 is missing (tools/setup.sh installs it)"; exit 1
fi
[ -f "$dist/KSeF.exe" ] || { echo "FAIL: no KSeF.exe in $dist"; exit 1; }

tmp=$(mktemp -d)
chmod 755 "$tmp" # the CUPS filters run as lp
xvfb=""
cupsd=""
queue=KSeF_Wine_Test_$$
pdfconf=/etc/cups/cups-pdf-$queue.conf # cups-pdf reads its settings only there
loop=""
cleanup() {
  exec 2>/dev/null # no word of the jobs that wineserver -k ends
  timeout 30 "$wineserver" -k 2>/dev/null
  WINEPREFIX=$tmp/prefix-olena timeout 30 "$wineserver" -k 2>/dev/null
  if mountpoint -q "$tmp/Pobrane" 2>/dev/null; then umount "$tmp/Pobrane" || umount -l "$tmp/Pobrane"; fi
  [ -n "$loop" ] && losetup -d "$loop"
  [ -n "$cupsd" ] && kill "$cupsd" 2>/dev/null && wait "$cupsd" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -f "$pdfconf" "/var/log/cups/cups-pdf-${queue}_log"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  {
    echo "FAIL: $*"
    for log in "$tmp"/ksef-*.log; do
      [ -s "$log" ] && { echo "-- $(basename "$log"):"; tail -30 "$log"; }
    done
  } >&2
  stop_test
}
step() { echo "-- $* ($((SECONDS - started)) s)"; }

# shellcheck source=../scripts/print_helpers.sh
. "$src/tests/scripts/print_helpers.sh" # write_register, start_xvfb

# A path as Wine's drive Z: shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# xclip stays behind to serve the clipboard: it must not hold the caller's output.
put_on_clipboard() { xclip -selection clipboard -i >/dev/null 2>&1; }
# Polls a command until it succeeds, at most the given seconds.
wait_until() { # seconds command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
not() { ! "$@"; }
# The conditions waited for.
marks() { od -An -tu1 -j199 -w200 -v "$1" | awk '{ s += $1 } END { print s + 0 }'; }
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
unmarked() { [ "$(marks "$1")" -eq 0 ]; }
sized() { [ "$(size "$1")" -eq "$2" ]; }
replaced() { [ "$(stat -c %i "$1")" != "$2" ]; } # saving renames a new file into place
clipboard_empty() { [ -z "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" ]; }
scheduler_up() { lpstat -r 2>/dev/null | grep -q "is running"; }
job_completed() { lpstat -W completed -o "$1" 2>/dev/null | grep -q "^$1-$2 "; }

# --- The test's own CUPS scheduler with one cups-pdf queue, as root only.
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ "$(id -u)" = 0 ] && [ -e /usr/lib/cups/backend/cups-pdf ] && [ -e "$ppd" ] &&
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null; then
  c=$tmp/cups
  write_cups_config "$c"
  cupsd -f -c "$c/cupsd.conf" -s "$c/cups-files.conf" >"$c/cupsd.out" 2>&1 &
  cupsd=$!
  export CUPS_SERVER=$c/cups.sock
  if wait_until 20 scheduler_up; then
    printf 'Out %s\nAnonDirName %s\n' "$c/out" "$c/out" >"$pdfconf"
    if ! lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" 2>"$c/lpadmin.log" ||
      ! lpadmin -d "$queue" 2>>"$c/lpadmin.log"; then
      cat "$c/lpadmin.log"
      fail "lpadmin could not add $queue"
    fi
  else
    cat "$c/cupsd.out"
    fail "cupsd did not start"
  fi
else
  export CUPS_SERVER=$tmp/no-scheduler.sock
  queue=""
  echo "NOTE: no CUPS queue of the test's own (needs root, cupsd and cups-pdf): only \" Plik PDF\" is printed to"
fi

# --- The display and the Wine prefix.
start_xvfb "$tmp" || fail "Xvfb did not start"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A prefix of the Polish user Łukasz, and, meanwhile, one of a user whose name
# CP1250 cannot hold: Wine names the profile's folder after $USER.
new_prefix() { # prefix user downloads-folder
  WINEPREFIX=$1 USER=$2 LOGNAME=$2 timeout 300 "$wine" wineboot --init >"$1.log" 2>&1 || return 1
  # A crash ends with a backtrace in the log instead of a dialog that waits.
  WINEPREFIX=$1 timeout 120 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
    /t REG_DWORD /d 0 /f >>"$1.log" 2>&1 || return 1
  # The profile's Downloads is a folder of the test's own.
  mkdir -p "$3"
  ln -sfn "$3" "$1/drive_c/users/$2/Downloads"
}
new_prefix "$tmp/prefix-olena" "Олена" "$tmp/olena-downloads" &
olena_prefix=$!
new_prefix "$tmp/prefix" "Łukasz" "$tmp/lukasz-downloads" || { cat "$tmp/prefix.log"; fail "wineboot"; }
export WINEPREFIX=$tmp/prefix
# Drive D: is the program's default download folder on Windows: the root of
# an exFAT volume, as a USB drive, where the test may mount one.
mkdir -p "$tmp/Pobrane"
if [ "$(id -u)" = 0 ] && [ -c /dev/fuse ] && command -v mkfs.exfat >/dev/null &&
  command -v mount.exfat-fuse >/dev/null && truncate -s 16M "$tmp/d.img" &&
  mkfs.exfat "$tmp/d.img" >/dev/null 2>&1 && loop=$(losetup -f --show "$tmp/d.img" 2>/dev/null) &&
  mount.exfat-fuse "$loop" "$tmp/Pobrane" >/dev/null 2>&1; then
  drive_d="an exFAT volume"
else
  drive_d="a folder (no exFAT volume: needs root, a loop device, FUSE and exfat-fuse)"
fi
ln -sfn "$tmp/Pobrane" "$WINEPREFIX/dosdevices/d:"
step "a fresh Wine prefix of the user Łukasz; drive D: is $drive_d"

# The program in a folder of its own, as shipped (KSeF.INI is written beside it).
cp -r "$dist" "$tmp/prog"

# Starts KSeF.exe under a locale in a working folder, on a company, as the
# user $wine_user (Wine takes the profile's folder from $USER); sets $pid.
wine_user=Łukasz
ksef_exe=$tmp/prog/KSeF.exe
start_ksef() { # name locale work-folder data-prefix start-month
  mkdir -p "$3"
  (cd "$3" && LC_ALL=$2 USER=$wine_user LOGNAME=$wine_user exec timeout -k 10 900 "$wine" "$ksef_exe" x "$(winpath "$4")" "$5" \
    3330007771 "Firma Testowa") >"$tmp/ksef-$1.log" 2>&1 &
  pid=$!
}
alive() { kill -0 "$1" 2>/dev/null; }

# Waits for a new window of the program (not one of the given ones), past its
# start-up layout; sets $window and its client size $width x $height.
wait_for_new_window() { # pid known-windows...
  local p=$1 w
  shift
  local deadline=$((SECONDS + 120))
  window=""
  while [ -z "$window" ]; do
    for w in $(xdotool search --onlyvisible --name "Import danych KSeF" 2>/dev/null); do
      [[ " $* " == *" $w "* ]] || window=$w
    done
    [ -n "$window" ] && break
    alive "$p" && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
  # The first tick lays the window out to the screen's height under the tag
  # "xT" (ticks go on meanwhile); the caption then drops the tag.
  wait_until 120 started_up "$window" || return 1
  read -r width height < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
}
caption() { xdotool getwindowname "$1" 2>/dev/null; }
ticks() { caption "$1" | sed -nE 's/.*wersja [0-9.]+ +([0-9]+).*/\1/p'; }
tick_past() { local t; t=$(ticks "$1"); [ -n "$t" ] && [ "$t" -ge "$2" ]; }
# Waits until the window has ticked n more times.
wait_ticks() { # window n
  local now
  now=$(ticks "$1")
  wait_until 60 tick_past "$1" $((now + $2))
}
started_up() {
  case "$(caption "$1")" in *xT) return 1 ;; esac
  tick_past "$1" 2
}
paused() { case "$(caption "$1")" in *xS) return 0 ;; esac; return 1; }

# Clicks at a point of the form's client area. Without a window manager the
# X11 window that Wine makes is exactly that area (the frame is not drawn).
# The controls anchored to the right and the bottom followed the window's
# growth from the form's design of 492 x 272 pixels.
click_form() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
right() { echo $(($1 + width - 492)); }
bottom() { echo $(($1 + height - 272)); }
# The sheet A2 lies at 9,9 of the client area, SheetPixelHeight + 1 pixels
# high; row k (from 0) of a sheet spans 13k + 30 to 13k + 42 of 560 units.
sheet_row_y() { echo $((9 + (13 * $1 + 36) * (height - 20) / 560)); }
click_row() { click_form "$1" 100 "$(sheet_row_y "$2")"; }
# "Zaznacz" stands over the heading of the name column, two thirds across it.
click_zaznacz() {
  local x y
  read -r x y < <(awk -v h=$((height - 20)) 'BEGIN {
    s = h / 560
    left = 92 * s + (156 * s - 90) * 2 / 3
    top = 31 * s / 3 + (17.33 * s - 24) / 2
    printf "%d %d\n", 9 + left + 45, 9 + top + 12 }')
  click_form "$1" "$x" "$y"
}
click_koniec() { click_form "$1" "$(right $((391 + 47)))" "$(bottom $((211 + 12)))"; }
click_drukuj_wszystko() { click_form "$1" "$(right $((286 + 99)))" $((36 + 12)); }

# The last n lines of the history, newest first, as the user copies them: a
# click on the list, End, then Ctrl+C and Up for each line. The copy goes
# through Wine's clipboard to the X11 one.
history_tail() { # window n
  local line
  click_form "$1" "$(right $((166 + 150)))" 140
  xdotool key End
  for _ in $(seq 1 "$2"); do
    xdotool key ctrl+c
    line=""
    for _ in $(seq 1 10); do
      line=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) && [ -n "$line" ] && break
      sleep 0.2
    done
    printf '%s\n' "$line"
    put_on_clipboard </dev/null # the next copy is told from this one
    xdotool key Up
  done
}
# Whether the last n lines of the history hold each of the lines given; sets
# $history. Keys that come before Wine has moved the focus to the list on the
# click go astray, so a caller asks again until the lines are there.
history_shows() { # window n line...
  local w=$1 n=$2 line
  shift 2
  history=$(history_tail "$w" "$n")
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$history" || return 1
  done
}

# --- The Linux program on the same tables, for the byte comparison.
if [ -n "$linux" ]; then
  mkdir -p "$tmp/linux/prog" "$tmp/linux/26"
  cp "$linux" "$tmp/linux/prog/KSeF"
  for table in purchases sales; do
    kind=Z
    [ $table = sales ] && kind=S
    mkdir -p "$tmp/linux/$table"
    cp "$data/$table-table.txt" "$tmp/linux/$table/OLD.pas"
    (cd "$tmp/linux/$table" && QT_QPA_PLATFORM=offscreen exec timeout 120 "$tmp/linux/prog/KSeF" x \
      "$tmp/linux/26/KSeF" 2611 3330007771 "Firma Testowa") >"$tmp/ksef-linux.log" 2>&1 &
    lpid=$!
    wait_until 60 test -f "$tmp/linux/26/KSeF-$kind.TXT" -a -f "$tmp/linux/26/KSeF-$kind.OKS" ||
      fail "the Linux program did not import the $table"
    kill "$lpid" 2>/dev/null
    wait "$lpid" 2>/dev/null
  done
  step "the Linux program imported the same tables"
fi

# --- Window A, English Windows: the imports from the X11 clipboard.
co=$tmp/firma
mkdir -p "$co/26"
start_ksef a C.UTF-8 "$tmp/work-a" "$co/26/KSeF" 2611
a=$pid
wait_for_new_window "$a" || fail "no window of KSeF.exe"
wa=$window
step "KSeF.exe on the English Windows of Wine: a window of ${width}x${height}"

same_file() { cmp -s "$1" "$2"; }
import_table() { # table kind
  iconv -f CP1250 -t UTF-8 "$data/$1-table.txt" | put_on_clipboard
  wait_until 60 test -f "$co/26/KSeF-$2.TXT" -a -f "$co/26/KSeF-$2.OKS" ||
    fail "the $1 on the clipboard were not imported"
  if [ -n "$linux" ]; then
    for f in "KSeF-$2.OKS" "KSeF-$2.TXT"; do
      wait_until 10 same_file "$co/26/$f" "$tmp/linux/26/$f" ||
        fail "$f differs from the Linux program's: $(cmp "$co/26/$f" "$tmp/linux/26/$f")"
    done
  fi
  wait_until 10 clipboard_empty ||
    fail "the clipboard was not emptied after the $1"
}
import_table purchases Z
same_file "$co/26/KSeF-Z.OKS" "$data/purchases-register-z.oks" || fail "the purchase register differs from tests/data"
same_file "$co/26/KSeF-Z.TXT" "$data/purchases-hints-z.txt" || fail "the purchase hint list differs from tests/data"
import_table sales S
[ "$(size "$co/26/KSeF-S.OKS")" -eq 800 ] || fail "the sales register does not hold 4 entries"
grep -q "DETAL        ABCDEF012345-D1  $(printf 'Anna Zieli\xf1ska')" "$co/26/KSeF-S.TXT" ||
  fail "the retail buyer is not in the sales hint list"
if [ -n "$linux" ]; then
  step "imported, byte-identical to the Linux program's files and tests/data"
else
  step "imported, byte-identical to tests/data"
fi

# --- Marks. The sheet shows December's sales, three entries, all marked by
# the import. "Zaznacz" clears them and saves; a click marks the first row at
# the next tick; "Zaznacz" clears that mark and saves again.
alive "$a" || fail "KSeF.exe ended"
click_zaznacz "$wa"
wait_until 30 unmarked "$co/26/KSeF-S.OKS" || fail "Zaznacz did not clear the marks"
saved=$(stat -c %i "$co/26/KSeF-S.OKS")
click_row "$wa" 0
wait_ticks "$wa" 2 || fail "the window stopped ticking"
wait_until 60 history_shows "$wa" 3 " Zaznaczono fakturę 1,   poz. 3" " Zaznaczonych faktur 1,   poz. 4" ||
  fail "the click did not mark one entry: [$history]"
[ "$(stat -c %i "$co/26/KSeF-S.OKS")" = "$saved" ] || fail "a click saved the register"
click_zaznacz "$wa"
wait_until 30 replaced "$co/26/KSeF-S.OKS" "$saved" ||
  fail "Zaznacz did not save the register after the click"
wait_until 60 history_shows "$wa" 2 " Zdjęto zaznaczenie:  poz. 1,   poz. 4" || fail "Zaznacz reported: [$history]"
[ "$(marks "$co/26/KSeF-S.OKS")" -eq 0 ] || fail "marks left after Zaznacz"
[ "$(size "$co/26/KSeF-S.OKS")" -eq 800 ] || fail "Zaznacz changed the entries"
step "marked and cleared"

# --- A download: the browser writes a ".part" file and renames it to the
# invoice's KSeF number in lower case; it is filed under its upper-case name
# in the folder of its month (filing layout 1, "MM\").
name=5213017228-20261120-77ff66ee55dd-ac.pdf
filed="$co/26/KSeF/11/5213017228-20261120-77FF66EE55DD-AC.PDF"
{ printf '%%PDF-1.7\n'; head -c 60000 /dev/urandom; printf '\n%%%%EOF\n'; } >"$tmp/invoice.pdf"
# Windows keeps the folder's time on FAT and exFAT: set back as it was.
kept=$(stat -c %Y "$tmp/Pobrane")
wait_ticks "$wa" 2 || fail "the window stopped ticking" # the folder read as it is
before=$(ticks "$wa")
cp "$tmp/invoice.pdf" "$tmp/Pobrane/$name.part"
mv "$tmp/Pobrane/$name.part" "$tmp/Pobrane/$name"
touch -d "@$kept" "$tmp/Pobrane"
wait_until 60 test -f "$filed" -a ! -e "$tmp/Pobrane/$name" ||
  fail "the download was not filed: $(ls -R "$co/26" "$tmp/Pobrane")"
after=$(ticks "$wa")
same_file "$filed" "$tmp/invoice.pdf" || fail "the filed copy differs"
# Seen by the first tick after it came, filed by the second; the caption,
# read at any moment of a tick, may show one more.
[ $((after - before)) -le 3 ] || fail "filed after $((after - before)) ticks"
step "the download was filed from a drive D: that keeps its time, $((after - before)) ticks after it came"

# --- Window B on the same company, Polish Windows. Another company's sales
# table pauses both windows' import; a new purchase table copied meanwhile is
# imported by A alone, once a click on its sheet resumes it. B, which loaded
# the six marked purchases before, then clears their marks and saves: the
# register keeps A's new entries.
start_ksef b pl_PL.UTF-8 "$tmp/work-b" "$co/26/KSeF" 2611
b=$pid
wait_for_new_window "$b" "$wa" || fail "no second window"
wb=$window
LC_ALL=C sed 's/3330007771-/9999999999-/g' "$data/sales-table.txt" | iconv -f CP1250 -t UTF-8 |
  put_on_clipboard
wait_until 30 paused "$wa" || fail "A did not pause: [$(caption "$wa")]"
wait_until 30 paused "$wb" || fail "B did not pause: [$(caption "$wb")]"
# The second seller's name holds two characters outside the BMP (U+1F600
# and U+20BB7), two UTF-16 units each: each is one "?", as the Linux program
# writes it.
{
  printf 'Identyfikator sprzedawcy\tNazwa sprzedawcy\tNr KSeF\tNr faktury\tData wystawienia\t'
  printf 'Data zapisu w KSeF\tData otrzymania\tNetto PLN\tBrutto PLN\tVAT PLN\tTryb wysy\xc5\x82ki\r\n'
  printf '7010000001\tDostawca Nowy\t7010000001-20261214-0000AAAA0001-01\tN/1\t14.12.2026\t'
  printf '14.12.2026\t14.12.2026\t10,00\t12,30\t2,30\tOnline\tbuild\r\n'
  printf 'check_box\t7010000002\tKwiaciarnia \xf0\x9f\x98\x80 \xf0\xa0\xae\xb7\t'
  printf '7010000002-20261213-0000AAAA0002-02\tN/2\t13.12.2026\t'
  printf '13.12.2026\t13.12.2026\t20,00\t24,60\t4,60\tOnline\tbuild\r\n'
} | put_on_clipboard
xdotool windowraise "$wa"
click_form "$wa" 100 $((9 + 5 * (height - 20) / 560)) # on the sheet's title, no row
wait_until 60 sized "$co/26/KSeF-Z.OKS" 1600 || fail "A did not import the new purchases"
cp "$co/26/KSeF-Z.OKS" "$tmp/imported-by-a.oks"
outside_bmp() { grep -qa $'  Kwiaciarnia ? ?\r$' "$co/26/KSeF-Z.TXT"; }
wait_until 10 outside_bmp ||
  fail "the name with two characters outside the BMP is not \"Kwiaciarnia ? ?\": $(grep -a Kwiaciarnia "$co/26/KSeF-Z.TXT")"
paused "$wb" || fail "B did not stay paused"
xdotool windowraise "$wb" # both windows have the same size and place
click_zaznacz "$wb"
wait_until 30 unmarked "$co/26/KSeF-Z.OKS" || fail "B's Zaznacz did not save"
[ "$(size "$co/26/KSeF-Z.OKS")" -eq 1600 ] || fail "B's save lost A's entries: $(size "$co/26/KSeF-Z.OKS") bytes"
# Only mark bytes (the last of each 200-byte record) may differ.
{ cmp -l "$tmp/imported-by-a.oks" "$co/26/KSeF-Z.OKS" || true; } | awk '$1 % 200 != 0 { bad = 1 } END { exit bad }' ||
  fail "B's save changed more than the marks"
[ "$(grep -c . "$co/26/KSeF-Z.TXT")" -eq 8 ] || fail "the hint list does not hold 8 entries"
step "two windows kept each other's entries"

# --- "Koniec": B (Polish) and A (English) end.
end_window() { # window pid
  click_koniec "$1"
  wait_until 60 not alive "$2" || fail "Koniec did not end the program"
  wait "$2"
  local status=$?
  [ $status -eq 0 ] || fail "the program ended with $status"
}
end_window "$wb" "$b"
end_window "$wa" "$a"
step "Koniec ended both windows"

# --- Without drive D: the default download folder is the user's own: a
# download is filed from C:\users\Łukasz\Downloads (Polish letters are
# CP1250's), and from C:\users\Олена\Downloads (whose name it cannot hold:
# watched under Windows' own name, and the history says so).
rm "$WINEPREFIX/dosdevices/d:"
file_default_download() { # window-name downloads-folder serial
  local number filed_copy w p
  number=$(printf '5213017228-20261121-%012X-%02d' "$3" "$3")
  filed_copy="$co/26/KSeF/11/$number.PDF"
  start_ksef "$1" pl_PL.UTF-8 "$tmp/work-$1" "$co/26/KSeF" 2611
  p=$pid
  wait_for_new_window "$p" || fail "no window for the user's own download folder"
  w=$window
  { printf '%%PDF-1.7\n'; head -c 50000 /dev/urandom; printf '\n%%%%EOF\n'; } >"$tmp/$number.pdf"
  cp "$tmp/$number.pdf" "$2/$number.pdf.part"
  mv "$2/$number.pdf.part" "$2/$number.pdf"
  wait_until 60 test -f "$filed_copy" -a ! -e "$2/$number.pdf" ||
    fail "not filed from $2: $(ls -R "$co/26/KSeF/11" "$2")"
  same_file "$filed_copy" "$tmp/$number.pdf" || fail "the filed copy differs"
  window=$w
  pid=$p
}
file_default_download d "$tmp/lukasz-downloads" 1
end_window "$window" "$pid"
step "filed from C:\users\Łukasz\Downloads"
wait "$olena_prefix" || { cat "$tmp/prefix-olena.log"; fail "wineboot of the prefix of Олена"; }
# Installed for Олена alone, as the installer's default puts it.
olena_home=$tmp/prefix-olena/drive_c/users/Олена
olena_prog=$olena_home/AppData/Local/Programs/KSeF
mkdir -p "$(dirname "$olena_prog")"
cp -r "$dist" "$olena_prog"
export WINEPREFIX=$tmp/prefix-olena
wine_user=Олена
ksef_exe=$olena_prog/KSeF.exe
file_default_download e "$tmp/olena-downloads" 2
we=$window
e_pid=$pid
wait_until 90 history_shows "$we" 12 " Folder pobranych ma w nazwie znaki spoza strony kodowej 1250:" \
  '    C:\users\?????\Downloads\' " Pilnuję go, ale KSeF.INI go nie zapisze." ||
  fail "the history does not say that KSeF.INI cannot keep the folder: [$history]"
step "filed from C:\users\Олена\Downloads, and said that KSeF.INI cannot keep it"

# The settings panel: a click on L1 opens the editor with its text selected;
# another download folder is typed and confirmed. KSeF.INI is made beside
# the program, in the folder CP1250 cannot name.
[ ! -e "$olena_prog/KSeF.INI" ] || fail "a start made KSeF.INI: $(ls "$olena_prog")"
mkdir -p "$tmp/olena-pobrane"
p2x=$(right $((166 + 7)))
p2y=$(bottom $((141 + 7)))
click_form "$we" $((p2x + 6)) $((p2y + 8))
wait_ticks "$we" 1 || fail "the window stopped ticking"
xdotool type --delay 30 "$(winpath "$tmp/olena-pobrane")"
click_form "$we" $((p2x + 240)) $((p2y + 38)) # BBpot
ini_saved() {
  local ini
  [ -f "$olena_prog/KSeF.INI" ] || return 1
  ini=$(tr -d '\r' <"$olena_prog/KSeF.INI")
  grep -qxF "  3330007771  1" <<<"$ini" && grep -qF "  $(winpath "$tmp/olena-pobrane")" <<<"$ini"
}
wait_until 60 ini_saved || fail "KSeF.INI not saved in $olena_prog: $(ls "$olena_prog"; cat -v "$olena_prog/KSeF.INI" 2>&1)"
end_window "$we" "$e_pid"
# The next start reads it back: a download in the saved folder is filed.
number=5213017228-20261121-00000000000F-03
start_ksef f pl_PL.UTF-8 "$tmp/work-f" "$co/26/KSeF" 2611
f_pid=$pid
wait_for_new_window "$f_pid" || fail "no window for the saved settings"
wf=$window
{ printf '%%PDF-1.7\n'; head -c 50000 /dev/urandom; printf '\n%%%%EOF\n'; } >"$tmp/$number.pdf"
cp "$tmp/$number.pdf" "$tmp/olena-pobrane/$number.pdf.part"
mv "$tmp/olena-pobrane/$number.pdf.part" "$tmp/olena-pobrane/$number.pdf"
wait_until 60 test -f "$co/26/KSeF/11/$number.PDF" -a ! -e "$tmp/olena-pobrane/$number.pdf" ||
  fail "the saved download folder was not read back: $(ls -R "$tmp/olena-pobrane")"
end_window "$wf" "$f_pid"
step "KSeF.INI saved in and read back from C:\users\Олена\AppData\Local\Programs\KSeF"

# The demo, in Олена's temporary folder: its table imported, its own invoice
# filed, nothing made beside the program but the KSeF.INI saved above.
prog_files=$(ls "$olena_prog" | sort)
(cd "$tmp" && USER=Олена LOGNAME=Олена exec timeout -k 10 900 "$wine" "$ksef_exe" --demo) \
  >"$tmp/ksef-demo.log" 2>&1 &
demo_pid=$!
wait_for_new_window "$demo_pid" || fail "no window of the demo"
wd=$window
case "$(caption "$wd")" in *DEMO*) ;; *) fail "the caption does not say DEMO: [$(caption "$wd")]" ;; esac
# %TEMP% of the profile (Wine: C:\users\Олена\Temp).
demo_dir=$(find "$olena_home" -maxdepth 4 -type d -name ksef-demo | head -1)
[ -n "$demo_dir" ] || fail "no ksef-demo in the temporary folder of Олена"
wait_until 120 test -f "$demo_dir/26/KSeF/12/5261040828-20261210-4F2A10B3C5D7-73.PDF" ||
  fail "the demo filed nothing: $(find "$demo_dir" 2>&1 | head -20)"
[ -f "$demo_dir/26/KSeF-Z.OKS" ] || fail "the demo imported no table"
[ "$(ls "$olena_prog" | sort)" = "$prog_files" ] || fail "the demo made files beside the program"
end_window "$wd" "$demo_pid"
step "the demo ran in ${demo_dir#"$olena_home"/}, the temporary folder of Олена"
export WINEPREFIX=$tmp/prefix
wine_user=Łukasz
ksef_exe=$tmp/prog/KSeF.exe

# --- Printing: a company with 81 purchases of this month, three sheets.
ym=$(date +%y%m)
co2=$tmp/druk
mkdir -p "$co2/26"
write_register "$co2/26/KSeF-Z.OKS" 81
start_ksef c pl_PL.UTF-8 "$tmp/work-c" "$co2/26/KSeF" "$ym"
c_pid=$pid
wait_for_new_window "$c_pid" || fail "no window for printing"
wc=$window
pages() { pdfinfo "$1" 2>/dev/null | sed -nE 's/^Pages: *([0-9]+)$/\1/p'; }
if [ -n "$queue" ]; then
  # Wine lists the CUPS queues as printers in the registry of its prefix.
  if timeout 120 "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Print\Printers' 2>/dev/null | tr -d '\r' |
    grep -q "\\\\$queue\$"; then
    # The queue is the system's default printer, chosen at start.
    click_drukuj_wszystko "$wc"
    # cups-pdf has written its PDF when CUPS calls the job completed.
    wait_until 180 job_completed "$queue" 1 ||
      fail "CUPS did not complete a job: $(grep -E '^E' "$c/log/error_log" | tail -5)"
    pdf=$(compgen -G "$c/out/*.pdf" | head -1)
    [ "$(pages "$pdf")" = 3 ] || fail "the printer's PDF is not 3 pages: $(pdfinfo "$pdf")"
    pdfinfo "$pdf" | grep -q "^Title: *KSeF-${ym}Z.PDF$" || fail "the job's title: $(pdfinfo "$pdf")"
    step "Drukuj wszystko on the CUPS printer: 3 pages"
  else
    echo "NOTE: Wine does not offer the CUPS queue $queue as a Windows printer; printed to \" Plik PDF\" only"
  fi
  # " Plik PDF" sorts after the queue's name: the last item of CBdru's list,
  # a window of its own named after the program, as wide as CBdru (a hint's
  # window has the same name).
  popup() {
    local w
    for w in $(xdotool search --onlyvisible --name '^KSeF$' 2>/dev/null); do
      xdotool getwindowgeometry "$w" | grep -q "Geometry: 319x" && return 0
    done
    return 1
  }
  click_form "$wc" "$(right $((166 + 150)))" $((66 + 12))
  wait_until 30 popup || fail "the printer list did not open"
  xdotool key End Return
  wait_until 30 not popup || fail "the printer list did not close"
fi
click_drukuj_wszystko "$wc"
# The program writes the file under a temporary name and renames it when whole.
pdf=$co2/26/KSeF-${ym}Z.PDF
wait_until 120 test -f "$pdf" || fail "no KSeF-${ym}Z.PDF: $(ls "$co2/26")"
[ "$(pages "$pdf")" = 3 ] || fail "KSeF-${ym}Z.PDF is not 3 pages: $(pdfinfo "$pdf")"
step "Drukuj wszystko to \" Plik PDF\": 3 pages"
end_window "$wc" "$c_pid"

echo "OK: KSeF.exe under Wine in $((SECONDS - started)) s"
