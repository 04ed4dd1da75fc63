# shellcheck shell=bash
# What the end-to-end scripts share, sourced by each of them: the scratch
# folder and the traps that clean up after a run, a private Xvfb, waiting for
# the viewer's windows, comparing the screen with the expected picture, and
# checking that nothing was written.
#
# A script may define, after sourcing this file:
#   e2e_stop      ends the processes the script started, on every exit; the
#                 Xvfb of start_xvfb is ended after it.
#   e2e_diagnose  prints what tells why a run failed (to stderr); by default
#                 the last e2e_find output and the viewer's output.
# The functions below read the script's viewer, tools (the folder of
# e2e_find and e2e_expected), expected (the picture the viewer must show),
# viewer_pid and, when known, client_top (where the client area starts below
# the window's top edge, in pixels).

e2e_stop() { :; }
e2e_diagnose() { show_outputs; }

# e2e_begin NAME SCRATCH USAGE ARG...
# Checks that there is one ARG a word of USAGE, sets e2e_args to the ARGs made
# absolute (the viewer runs in the scratch folder), work to a new scratch
# folder named after SCRATCH, and the traps. NAME begins every message.
e2e_begin() {
  e2e_name=$1
  local scratch=$2 usage=$3 arg path
  local -a words
  shift 3
  read -ra words <<<"$usage"
  if [ $# -ne "${#words[@]}" ]; then
    echo "usage: $0 $usage" >&2
    exit 2
  fi
  e2e_args=()
  for arg in "$@"; do
    path=$(realpath -e -- "$arg")
    e2e_args+=("$path")
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/$scratch-XXXXXX")
  keep_work=0
  xvfb_pid=
  viewer_pid=
  viewer_log=
  find_out=
  trap e2e_cleanup EXIT
  # A killed run must still stop its X server and viewer.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

e2e_cleanup() {
  local status=$?
  e2e_stop || true
  reap "$xvfb_pid"
  if [ "$status" -eq 0 ] && [ "$keep_work" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "$e2e_name: scratch files kept in $work" >&2
  fi
  exit "$status"
}

log() { echo "$e2e_name: $*"; }

# Keeps the scratch folder, for what it tells.
fail() {
  keep_work=1
  echo "$e2e_name: FAIL: $*" >&2
  e2e_diagnose >&2 || true
  exit 1
}

# Prints FILE, or its last LINES, under a heading, when it holds anything.
show_file() { # TITLE FILE [LINES]
  [ -n "$2" ] && [ -s "$2" ] || return 0
  echo "--- $1 ($2):"
  if [ -n "${3:-}" ]; then tail -n "$3" "$2"; else cat "$2"; fi
}

# The last e2e_find output and the viewer's output.
show_outputs() {
  show_file "e2e_find output" "$find_out"
  show_file "viewer output" "$viewer_log"
}

# Running and not yet a zombie.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# Ends each PID and waits for it; empty ones are passed over.
reap() { # [-KILL] PID...
  local signal=TERM pid
  if [ "${1:-}" = -KILL ]; then
    signal=KILL
    shift
  fi
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill -"$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

viewer_state() {
  if alive "$viewer_pid"; then echo "the viewer is running"; else echo "the viewer has exited"; fi
}

# A home, config and runtime folder of the run's own, nothing else of the
# caller's session, the viewer on X11, and plain Qt.
private_session() {
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
  unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY
  export QT_QPA_PLATFORM=xcb
  plain_qt
}

# Pixel-exact comparison needs one screen pixel per picture pixel, and the
# plain Qt dialog whatever the desktop.
plain_qt() {
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR \
    QT_FONT_DPI QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_DEVICE_PIXEL_RATIO
}

# --- the X server -------------------------------------------------------------

# Starts Xvfb, with a screen of SIZE (800x600 unless given), and exports
# DISPLAY. Display numbers are tried from one derived from BASE and our
# process id, so that runs in parallel mostly start apart; Xvfb's lock file
# settles any collision.
start_xvfb() { # BASE [SIZE]
  local base=$(($1 + $$ % 500)) size=${2:-800x600} i n tries
  for ((i = 0; i < 100; i++)); do
    n=$((base + i))
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
      continue
    fi
    # -noreset: by default the server resets whenever its last client leaves
    # (every xdpyinfo or xdotool call), and refuses connections meanwhile; a
    # viewer starting at that moment could not open the display.
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb-$n.log" 2>&1 &
    xvfb_pid=$!
    for ((tries = 0; tries < 200; tries++)); do
      alive "$xvfb_pid" || break
      # Another server that took this number first would answer too; the
      # lock file names the one that owns it.
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 &&
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null || true)" = "$xvfb_pid" ]; then
        export DISPLAY=":$n"
        log "Xvfb on $DISPLAY"
        return 0
      fi
      sleep 0.05
    done
    reap "$xvfb_pid"
    xvfb_pid=
  done
  fail "could not start Xvfb on any display number (logs in $work)"
}

# Starts openbox, as wm_pid, and waits until it has announced itself on the
# root window.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  local t
  for ((t = 0; ; t++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    if ! alive "$wm_pid" || [ "$t" -ge 100 ]; then
      fail "openbox did not start; $(cat "$work/openbox.log")"
    fi
    sleep 0.05
  done
  log "openbox runs"
}

# --- the viewer and its windows ---------------------------------------------------

# shellcheck disable=SC2154 # viewer is the script's
start_viewer() { # NAME PATH [VAR=VALUE...]
  viewer_log="$work/viewer-$1.log"
  (cd "$work" && exec env "${@:3}" "$viewer" "$2") >"$viewer_log" 2>&1 &
  viewer_pid=$!
}

# The viewer's mapped windows.
viewer_windows() { xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null || true; }

# Prints the id of a mapped window named exactly NAME, waiting up to TENTHS
# tenths of a second while process PID runs.
wait_window_named() { # NAME TENTHS PID
  local t id
  for ((t = 0; t < $2; t++)); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null || true)" = "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    alive "$3" || return 1
    sleep 0.1
  done
  return 1
}

# Prints a mapped window of the viewer's other than $1 (a dialog), within 10 s.
wait_other_window() { # WINDOW
  local t id
  for ((t = 0; t < 100; t++)); do
    for id in $(viewer_windows); do
      if [ "$id" != "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    alive "$viewer_pid" || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to 5 s for window $1 to be unmapped or gone.
wait_window_hidden() { # WINDOW
  local t
  for ((t = 0; t < 50; t++)); do
    grep -qx "$1" <<<"$(viewer_windows)" || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to TENTHS tenths of a second for window WINDOW's caption to be NAME
# while the viewer runs. WHEN, if given, begins the failure message.
wait_caption() { # WINDOW NAME TENTHS [WHEN]
  local t name=''
  for ((t = 0; t < $3; t++)); do
    name=$(xdotool getwindowname "$1" 2>/dev/null || true)
    [ "$name" = "$2" ] && return 0
    alive "$viewer_pid" || break
    sleep 0.1
  done
  fail "${4:+$4 }the caption is \"$name\", not \"$2\"; $(viewer_state)"
}

focus() {
  timeout 5 xdotool windowfocus --sync "$1" || fail "could not give window $1 the input focus"
}

# Sets X Y WIDTH HEIGHT from the window's geometry.
window_geometry() { # WINDOW
  local key value
  X='' Y='' WIDTH='' HEIGHT=''
  while IFS='=' read -r key value; do
    case $key in
    X | Y | WIDTH | HEIGHT) printf -v "$key" %s "$value" ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null || true)
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# Sets X Y WIDTH HEIGHT from xwininfo: below a window manager's frame,
# xdotool reports the place of the frame's contents wrongly.
client_geometry() { # WINDOW
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# Waits up to 5 s for the window to have GEOMETRY (WxH, or WxH+X+Y; a
# pattern, so * stands for any number).
wait_geometry() { # WINDOW GEOMETRY TAG
  local t now=''
  for ((t = 0; t < 50; t++)); do
    if client_geometry "$1"; then
      now="${WIDTH}x$HEIGHT"
      [[ $2 == *+* ]] && now+="+$X+$Y"
      # shellcheck disable=SC2053 # a pattern
      [[ $now == $2 ]] && return 0
    fi
    sleep 0.1
  done
  fail "$3: the window is $now, not $2; $(viewer_state)"
}

# Ctrl+O in window WINDOW, then KEYS... in the dialog; waits for it to go away.
# TAG names what KEYS do in the messages.
use_dialog() { # WINDOW TAG KEYS...
  local win=$1 tag=$2 dialog
  shift 2
  focus "$win"
  xdotool key ctrl+o
  dialog=$(wait_other_window "$win") || fail "no dialog window within 10 s of Ctrl+O ($tag); $(viewer_state)"
  log "dialog $dialog \"$(xdotool getwindowname "$dialog" 2>/dev/null || true)\" ($tag)"
  focus "$dialog"
  "$@"
  wait_window_hidden "$dialog" || fail "the dialog $dialog is still shown 5 s after $tag"
}

# Presses Ctrl+Q in window WINDOW and waits up to TENTHS tenths of a second
# for the viewer to end. TAG, if given, ends the failure message.
press_ctrl_q() { # WINDOW TENTHS [TAG]
  local t
  focus "$1"
  xdotool key ctrl+q
  for ((t = 0; t < $2; t++)); do
    alive "$viewer_pid" || break
    sleep 0.1
  done
  if alive "$viewer_pid"; then
    fail "the viewer did not exit within $(($2 / 10)) s of Ctrl+Q${3:+ ($3)}"
  fi
}

# Ctrl+Q in window WINDOW; the viewer must end within 5 s with status 0.
quit_viewer() { # WINDOW [TAG]
  local status=0
  press_ctrl_q "$1" 50 "${2:-}"
  wait "$viewer_pid" || status=$?
  viewer_pid=
  [ "$status" -eq 0 ] || fail "the viewer exited with status $status after Ctrl+Q${2:+ ($2)}"
}

# --- the picture ----------------------------------------------------------------

# Renders pair PAIR into PPM as the viewer must show it.
# shellcheck disable=SC2154 # tools is the script's
render_expected() { # PAIR PPM
  "$tools/e2e_expected" "$1" "$2" || fail "e2e_expected could not render $1"
}

# Sets X Y WIDTH HEIGHT from window WINDOW and screenshots the X screen.
x_screenshot() { # WINDOW TAG FILE
  window_geometry "$1" || fail "no geometry for window $1 ($2)"
  import -silent -window root "ppm:$3" || fail "import could not take a screenshot ($2)"
}

# Screenshots with SHOOT... FILE, which also sets the window's X Y WIDTH
# HEIGHT, until $expected shows at the top-left corner of its client area,
# up to 10 s: the first paint may come after the map.
# shellcheck disable=SC2154 # expected is the script's
expect_picture_by() { # TAG SHOOT...
  local tag=$1 t rc shot="$work/shot-$1.ppm"
  local -a client_row=()
  shift
  find_out="$work/find-$tag.txt"
  for ((t = 0; t < 40; t++)); do
    "$@" "$shot"
    [ -z "${client_top:-}" ] || client_row=($((Y + client_top)))
    rc=0
    "$tools/e2e_find" "$shot" "$expected" "$X" "$Y" "$WIDTH" "$HEIGHT" "${client_row[@]}" >"$find_out" 2>&1 ||
      rc=$?
    if [ "$rc" -eq 0 ]; then
      log "$tag: $(cat "$find_out")"
      return 0
    fi
    [ "$rc" -eq 1 ] || fail "e2e_find could not run ($tag)"
    sleep 0.25
  done
  fail "the picture is not at the top-left corner of the client area ($tag); screenshot $shot"
}

# As x_screenshot, with the geometry of client_geometry.
wm_screenshot() { # WINDOW TAG FILE
  client_geometry "$1" || fail "no geometry for window $1 ($2)"
  import -silent -window root "ppm:$3" || fail "import could not take a screenshot ($2)"
}

# Screenshots the screen, of SIZE (WxH), until $work/expected-K.ppm (the
# picture at factor K) shows in its middle, up to 5 s, and checks that one
# colour is round it.
expect_centred() { # K SIZE TAG
  local k=$1 tag=$3 t shot="$work/shot-$3.ppm" width=${2%x*} height=${2#*x}
  local w=$((176 * $1)) h=$((80 * $1)) around colours
  local left=$(((width - w) / 2)) top=$(((height - h) / 2))
  for ((t = 0; ; t++)); do
    import -silent -window root "ppm:$shot" || fail "import could not take a screenshot ($tag)"
    convert "$shot" -crop "${w}x$h+$left+$top" +repage "$work/centre.ppm"
    compare -metric AE "$work/centre.ppm" "$work/expected-$k.ppm" null: 2>/dev/null && break
    [ "$t" -lt 20 ] || fail "$tag: the picture is not at ${k}x in the middle of the screen; screenshot $shot"
    sleep 0.25
  done
  around=$(convert "$shot" -format '%[pixel:p{0,0}]' info:)
  colours=$(convert "$shot" -fill "$around" -draw "rectangle $left,$top $((left + w - 1)),$((top + h - 1))" \
    -unique-colors -format %k info:)
  [ "$colours" = 1 ] || fail "$tag: $colours colours round the picture, not one; screenshot $shot"
  log "$tag: the picture at ${k}x in the middle, $around round it"
}

# The picture in X window WINDOW.
expect_picture() { # WINDOW TAG
  expect_picture_by "$2" x_screenshot "$1" "$2"
}

# --- what was written ---------------------------------------------------------------

# Fails with WHAT and the list when anything is below a FOLDER, but for the
# PATHs given after "--".
nothing_below() { # WHAT FOLDER... [-- PATH...]
  local what=$1 made path
  local -a folders=() others=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    folders+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  for path in "$@"; do others+=(! -path "$path"); done
  made=$(find "${folders[@]}" -mindepth 1 "${others[@]}" 2>/dev/null || true)
  [ -z "$made" ] || fail "$what:
$made"
}
