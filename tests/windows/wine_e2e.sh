#!/usr/bin/env bash
# wine_e2e.sh VIEWER_EXE SHOWN_WINDOW_EXE TOOLS_DIR DRAG_SOURCE SOURCE_DIR
#
# The real vavava.exe under Wine, on a virtual X server of its own, as a user
# meets it: on a Western system and on a Japanese one (ANSI code page 932),
# a pair opened from the command line, through File > Open (the common
# dialog, found by its window class, the path typed and Return) and by a real
# XDND drop from the tests' own drag source, which Wine hands to the window as
# WM_DROPFILES. Each time the caption must read exactly as the window shows it
# and the picture must be exact, at 1x and at a zoom factor; Ctrl+Q ends the
# viewer with status 0, and a windowed program writes nothing on its standard
# output, and on its standard error only its answer for each name that forms
# no pair.
#
# Wine runs in the WINEPREFIX and HOME of the caller (scripts/windows), made
# once for each architecture. On failure the scratch folder, screenshots
# included, is kept.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=../e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

source_pid=
e2e_begin wine_e2e vavava-wine-e2e "VIEWER_EXE SHOWN_WINDOW_EXE TOOLS_DIR DRAG_SOURCE SOURCE_DIR" "$@"
viewer=${e2e_args[0]} shown_window=${e2e_args[1]} tools=${e2e_args[2]}
source_program=${e2e_args[3]} src=${e2e_args[4]}
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX names no prefix"
log "$(basename "$(dirname "$(dirname "$viewer")")"), prefix $WINEPREFIX"

# The prefix's Wine goes before the X server it shows on.
e2e_stop() {
  reap "$source_pid" "$viewer_pid"
  wineserver -k 2>/dev/null || true
}

e2e_diagnose() {
  local id
  if [ -n "${DISPLAY:-}" ]; then
    echo "--- windows on $DISPLAY:"
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
      echo "  $id \"$(xdotool getwindowname "$id" 2>/dev/null || true)\""
    done
  fi
  for id in "$work"/*.log; do
    [ -s "$id" ] || continue
    echo "--- $id:"
    cat "$id"
  done
  show_file "e2e_find output" "$find_out"
}

# Wine's desktop belongs to the display its server started with: a server
# left over from wineboot, without one, would give the viewer no window.
timeout 30 wineserver -w || fail "the prefix's Wine did not end within 30 s"
start_xvfb 600
mkdir -m 700 "$work/runtime"

# Wine shows the Linux tree as drive Z:, and a program sees its names there.
dos_path() { local p=${1//\//\\}; echo "Z:$p"; }

# start_wine_viewer TAG ARG [VAR=VALUE...]: vavava.exe on ARG; its standard
# output and error apart, for what the program must not write.
start_wine_viewer() {
  viewer_log="$work/viewer-$1.stderr.log"
  (cd "$work" && exec env "${@:3}" wine "$viewer" "$2") >"$work/viewer-$1.stdout.log" 2>"$viewer_log" &
  viewer_pid=$!
  viewer_tag=$1
}

# Prints the viewer's form window, named NAME, within 20 s (the first start
# of a program in a prefix has Wine load its DLLs), and sets client_top from
# where Win32 says the form's client area starts: the picture must begin on
# that very row.
wait_viewer_window() { # NAME
  local win origin
  win=$(wait_window_named "$1" 200 "$viewer_pid") || fail "no window named \"$1\" within 20 s; $(viewer_state)"
  origin=$(env "${wine_env[@]}" wine "$shown_window" vavaVA.Form - 10 client 2>/dev/null) ||
    fail "Win32 has no shown window of the form's class"
  [[ $origin =~ ^-?[0-9]+\ -?[0-9]+$ ]] || fail "the form's client area starts at \"$origin\""
  window_geometry "$win" || fail "no geometry for window $win"
  client_top=$((${origin#* } - Y))
  if [ "${origin% *}" != "$X" ] || [ "$client_top" -le 0 ]; then
    fail "the client area starts at ($origin) on the screen, in window $win at ($X, $Y)"
  fi
  echo "$win"
}

# expect_shown WINDOW PAIR TAG [K]: the caption names PAIR as the program
# got its name, and PAIR's picture is at the client area's top-left corner,
# at factor K (1 unless given).
expect_shown() {
  local win=$1 pair=$2 tag=$3 k=${4:-1} base
  wait_caption "$win" "vavaVA - $(dos_path "$pair")" 100 "($tag)"
  base="$work/expected-$(basename "${pair%.cg}")"
  [ -f "$base-1.ppm" ] || render_expected "$pair" "$base-1.ppm"
  [ -f "$base-$k.ppm" ] || convert "$base-1.ppm" -scale "$((k * 100))%" "$base-$k.ppm"
  expected="$base-$k.ppm"
  expect_picture "$win" "$tag"
}

# The common dialog's name box (cmb13), and its text.
name_box=0x47c
name_box_text() { env "${wine_env[@]}" wine "$shown_window" '#32770' vavaVA.Form 10 "$name_box" 2>/dev/null; }

# open_by_dialog WINDOW PAIR TITLE TAG: Ctrl+O, the common dialog found by
# its class (#32770) as a window the form owns, its title TITLE, PAIR's path
# typed, Return. wine_env holds the viewer's locale.
open_by_dialog() {
  local win=$1 pair=$2 title=$3 tag=$4 caption dialog typed delay
  focus "$win"
  xdotool key ctrl+o
  caption=$(env "${wine_env[@]}" wine "$shown_window" '#32770' vavaVA.Form 100 2>/dev/null) ||
    fail "no dialog of class #32770 owned by the viewer within 10 s of Ctrl+O ($tag); $(viewer_state)"
  [ "$caption" = "$title" ] || fail "the dialog's title is \"$caption\", not \"$title\" ($tag)"
  dialog=$(wait_window_named "$title" 50 "$viewer_pid") || fail "no X window for the dialog \"$title\" ($tag)"
  log "$tag: dialog $dialog of class #32770, \"$title\""
  focus "$dialog"
  # xdotool types a character that no key has by giving a spare key that
  # character for the moment; an X client that reads the key after the key
  # has lost it again gets nothing. So the name box is read back, and typed
  # again, more slowly, until it holds the path.
  for delay in 10 50 150 300; do
    xdotool key End shift+Home BackSpace
    # The path is UTF-8, as xdotool reads it only in a UTF-8 locale.
    LC_ALL=C.UTF-8 xdotool type --delay "$delay" "$(dos_path "$pair")"
    typed=$(name_box_text) || fail "the dialog went away as its name was typed ($tag)"
    [ "$typed" = "$(dos_path "$pair")" ] && break
    log "$tag: the name box holds \"$typed\" after typing at $delay ms a key; again"
  done
  [ "$typed" = "$(dos_path "$pair")" ] || fail "the name box never held \"$(dos_path "$pair")\" ($tag)"
  xdotool key Return
  wait_window_hidden "$dialog" || fail "the dialog $dialog is still shown 5 s after Return ($tag)"
}

# drop WINDOW TAG PATH...: our drag source carries the PATHs onto the window.
drop() {
  local win=$1 tag=$2 log="$work/source-$2.log" source_win from_x from_y to_x to_y i
  shift 2
  # A plain Qt program: no session bus for it to start, and a runtime folder
  # of the run's own.
  DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$source_program" 500 400 "$@" >"$log" 2>&1 &
  source_pid=$!
  source_win=$(wait_window_named "vavava drag source" 100 "$source_pid") || fail "no drag source window ($tag)"
  window_geometry "$source_win" || fail "no geometry for the drag source ($tag)"
  from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  window_geometry "$win" || fail "no geometry for the viewer ($tag)"
  to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))
  # Steps, so that the source sees a drag begin and Wine an enter and moves.
  xdotool mousemove --sync "$from_x" "$from_y"
  xdotool mousedown 1
  for ((i = 1; i <= 10; i++)); do
    xdotool mousemove --sync "$((from_x + (to_x - from_x) * i / 10))" "$((from_y + (to_y - from_y) * i / 10))"
    sleep 0.05
  done
  xdotool mouseup 1
  log "$tag: dropped $# names from ($from_x, $from_y) on the viewer at ($to_x, $to_y)"
}

# The drag source must have been told that the drop was taken as a copy: a
# source told "moved" may delete what it dragged, and the viewer only reads.
end_drag_source() { # TAG
  local log="$work/source-$1.log" t
  for ((t = 0; t < 50; t++)); do
    grep -q "drag ended" "$log" && break
    sleep 0.1
  done
  grep -qx "drag ended: copied" "$log" ||
    fail "$1: the drag source was not told the drop was taken as a copy: $(cat "$log")"
  reap "$source_pid"
  source_pid=
}

# Ctrl+Q: status 0. Then nothing on standard output, and on standard error
# exactly one answer of the program's for each name in FAILED..., in turn,
# which names the pair (its backslashes escaped, as every answer escapes
# them). Lines of Wine's own, "wine: ...", are not the program's.
quit_and_check_output() { # WINDOW TAG FAILED...
  local win=$1 tag=$2 name line stem
  shift 2
  quit_viewer "$win" "$tag"
  [ ! -s "$work/viewer-$viewer_tag.stdout.log" ] ||
    fail "the viewer wrote on its standard output ($tag): $(cat "$work/viewer-$viewer_tag.stdout.log")"
  local -a lines=()
  mapfile -t lines < <(grep -v '^wine: ' "$viewer_log" || true)
  [ "${#lines[@]}" -eq $# ] || fail "the viewer wrote ${#lines[@]} lines on its standard error, not $# ($tag)"
  for name in "$@"; do
    line=${lines[0]}
    lines=("${lines[@]:1}")
    stem=$(dos_path "${name%.cg}")
    [[ $line == "vavava: "*"${stem//\\/\\\\}."* ]] ||
      fail "on its standard error the viewer wrote \"$line\", not its answer for $(dos_path "$name") ($tag)"
  done
  log "$tag: status 0, nothing written but the answers for $# names"
}

# make_pair FOLDER NAME SWAPPED: the demo pair as FOLDER/NAME.cg and .cl; with
# SWAPPED its halves swapped, so that the two pictures differ everywhere.
make_pair() {
  mkdir -p "$1"
  if [ "$3" = swapped ]; then
    { tail -c 7040 "$src/examples/demo.cg"; head -c 7040 "$src/examples/demo.cg"; } >"$1/$2.cg"
  else
    cp "$src/examples/demo.cg" "$1/$2.cg"
  fi
  cp "$src/examples/demo.cl" "$1/$2.cl"
}

# --- a Western system -----------------------------------------------------------

wine_env=()
pairs="$work/pairs"
make_pair "$pairs" first plain
make_pair "$pairs" second swapped
make_pair "$pairs" fourth plain
# A picture without its colours forms no pair.
cp "$src/examples/demo.cg" "$pairs/lonely.cg"

start_wine_viewer western "$(dos_path "$pairs/first.cg")"
wait_viewer_window "vavaVA - $(dos_path "$pairs/first.cg")" >"$work/window"
win=$(cat "$work/window")
expect_shown "$win" "$pairs/first.cg" command-line
focus "$win"
xdotool key plus
expect_shown "$win" "$pairs/first.cg" zoom-2 2
xdotool key 0
expect_shown "$win" "$pairs/first.cg" back-to-1x

open_by_dialog "$win" "$pairs/second.cg" Open dialog
expect_shown "$win" "$pairs/second.cg" dialog

# Four names, the first two no pair: the third is shown, and the fourth is
# never tried.
drop "$win" drop "$pairs/missing.cg" "$pairs/lonely.cg" "$pairs/first.cg" "$pairs/fourth.cg"
expect_shown "$win" "$pairs/first.cg" drop
end_drag_source drop
quit_and_check_output "$win" western "$pairs/missing.cg" "$pairs/lonely.cg"

# --- a Japanese system ------------------------------------------------------------

# Wine takes its ANSI code page (932) from the locale, and stores names on the
# Linux side in its code set. Both of Wine's halves read the system's locales.
locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8' || fail "the locale ja_JP.UTF-8 is not generated (scripts/setup windows generates it)"
wine_env=(LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)

# ソ (0x83 0x5C) and 表 (0x95 0x5C) end in the byte of "\" in code page 932:
# in the folders' names and in the last one of the pair's, where a split
# taken at that byte would give the wrong folder to watch.
japanese="$work/ソフト/表示"
make_pair "$japanese" 予定表 plain
make_pair "$japanese" 二枚目 swapped

start_wine_viewer japanese "$(dos_path "$japanese/予定表.cg")" "${wine_env[@]}"
wait_viewer_window "vavaVA - $(dos_path "$japanese/予定表.cg")" >"$work/window"
win=$(cat "$work/window")
expect_shown "$win" "$japanese/予定表.cg" japanese-command-line
open_by_dialog "$win" "$japanese/二枚目.cg" 開く japanese-dialog
expect_shown "$win" "$japanese/二枚目.cg" japanese-dialog
drop "$win" japanese-drop "$japanese/予定表.cg"
expect_shown "$win" "$japanese/予定表.cg" japanese-drop
end_drag_source japanese-drop
quit_and_check_output "$win" japanese
log "passed"
