#!/usr/bin/env bash
# viewer_e2e.sh VIEWER TOOLS_DIR SOURCE_DIR
#
# Runs the real viewer on a virtual X server of its own and checks what a user
# would see: the window's caption and size, the demo picture pixel for pixel at
# the client area's top-left corner, the Open dialog coming up and going away
# on Escape, Ctrl+Q ending the program with status 0, and no settings left
# behind. A name that forms no pair must give the bare caption. A first run
# with native child windows tells where the client area starts.
#
# The X server, the home folder and the scratch files are this run's own, so
# that other tests may run at the same time. On failure the scratch folder,
# screenshots included, is kept and its path printed.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VIEWER TOOLS_DIR SOURCE_DIR" >&2
  exit 2
fi
# Absolute, since the viewer runs in the scratch folder.
viewer=$(realpath -e -- "$1")
tools=$(realpath -e -- "$2")
src=$(realpath -e -- "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/vavava-e2e-XXXXXX")
keep_work=0
xvfb_pid=
viewer_pid=
viewer_log=
find_out=

cleanup() {
  local status=$?
  if [ -n "$viewer_pid" ]; then
    kill -KILL "$viewer_pid" 2>/dev/null || true
    wait "$viewer_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$status" -eq 0 ] && [ "$keep_work" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "viewer_e2e: scratch files kept in $work" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
# A killed run must still stop its X server and viewer.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

log() { echo "viewer_e2e: $*"; }

# Every window on our display with its name, and which ones are mapped.
dump_windows() {
  [ -n "${DISPLAY:-}" ] || return 0
  echo "--- windows on $DISPLAY (all / visible):"
  local id
  for id in $(xdotool search --name '' 2>/dev/null || true); do
    echo "  $id \"$(xdotool getwindowname "$id" 2>/dev/null || true)\""
  done
  echo "  visible: $(xdotool search --onlyvisible --name '' 2>/dev/null | tr '\n' ' ' || true)"
}

fail() {
  keep_work=1
  echo "viewer_e2e: FAIL: $*" >&2
  dump_windows >&2
  if [ -n "$find_out" ] && [ -s "$find_out" ]; then
    echo "--- e2e_find output ($find_out):" >&2
    cat "$find_out" >&2
  fi
  if [ -n "$viewer_log" ] && [ -s "$viewer_log" ]; then
    echo "--- viewer output ($viewer_log):" >&2
    cat "$viewer_log" >&2
  fi
  exit 1
}

# Running and not yet a zombie.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# --- the X server ---------------------------------------------------------

# Tries display numbers from one derived from our process id, so that runs in
# parallel mostly start apart; Xvfb's lock file settles any collision.
start_xvfb() {
  local base=$((200 + $$ % 500)) i n tries
  for ((i = 0; i < 100; i++)); do
    n=$((base + i))
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
      continue
    fi
    # -noreset: by default the server resets whenever its last client leaves
    # (every xdpyinfo or xdotool call), and refuses connections meanwhile; a
    # viewer starting at that moment could not open the display.
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb-$n.log" 2>&1 &
    xvfb_pid=$!
    for ((tries = 0; tries < 200; tries++)); do
      alive "$xvfb_pid" || break
      # Another server that took this number first would answer too; the
      # lock file names the one that owns it.
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 &&
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null || true)" = "$xvfb_pid" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  return 1
}

start_xvfb || fail "could not start Xvfb on any display number (logs in $work)"
log "Xvfb on $DISPLAY"

# --- the viewer's environment ---------------------------------------------

home="$work/home"
config="$work/config"
mkdir -p "$home" "$config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$work/runtime"
# Caches and data default to the home folder, where a write would be seen.
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY
export QT_QPA_PLATFORM=xcb
# Pixel-exact comparison needs one screen pixel per picture pixel, and the
# plain Qt dialog whatever the desktop.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR \
  QT_FONT_DPI QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_DEVICE_PIXEL_RATIO

start_viewer() { # NAME PATH [VAR=VALUE...]
  viewer_log="$work/viewer-$1.log"
  (cd "$work" && exec env "${@:3}" "$viewer" "$2") >"$viewer_log" 2>&1 &
  viewer_pid=$!
}

# Prints the id of a mapped window of ours whose name is exactly $1, waiting up
# to $2 tenths of a second for it.
wait_window_named() {
  local name=$1 limit=$2 t id
  for ((t = 0; t < limit; t++)); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null || true)" = "$name" ]; then
        echo "$id"
        return 0
      fi
    done
    alive "$viewer_pid" || return 1
    sleep 0.1
  done
  return 1
}

# Prints a mapped window of the viewer's other than $1 (a dialog).
wait_other_window() {
  local main=$1 t id
  for ((t = 0; t < 100; t++)); do
    for id in $(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null || true); do
      if [ "$id" != "$main" ]; then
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
wait_window_hidden() {
  local t shown
  for ((t = 0; t < 50; t++)); do
    shown=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null || true)
    grep -qx "$1" <<<"$shown" || return 0
    sleep 0.1
  done
  return 1
}

viewer_state() {
  if alive "$viewer_pid"; then echo "the viewer is running"; else echo "the viewer has exited"; fi
}

focus() {
  timeout 5 xdotool windowfocus --sync "$1" || fail "could not give window $1 the input focus"
}

# Sets X Y WIDTH HEIGHT from the window's geometry.
window_geometry() {
  local key value
  X='' Y='' WIDTH='' HEIGHT=''
  while IFS='=' read -r key value; do
    case $key in
    X) X=$value ;;
    Y) Y=$value ;;
    WIDTH) WIDTH=$value ;;
    HEIGHT) HEIGHT=$value ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null || true)
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

# Screenshots the screen until the expected picture shows at the client
# origin of window $1, up to 10 s: the first paint may come after the map.
expect_picture() { # WINDOW TAG
  local win=$1 tag=$2 t rc shot
  shot="$work/shot-$tag.ppm"
  find_out="$work/find-$tag.txt"
  for ((t = 0; t < 40; t++)); do
    window_geometry "$win" || fail "no geometry for window $win ($tag)"
    import -silent -window root "ppm:$shot" || fail "import could not take a screenshot ($tag)"
    rc=0
    "$tools/e2e_find" "$shot" "$expected" "$X" "$Y" "$WIDTH" "$HEIGHT" $((Y + client_top)) >"$find_out" 2>&1 ||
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

# Presses Ctrl+Q in window $1 and checks the viewer ends with status 0 within 5 s.
quit_viewer() {
  local win=$1 t status
  focus "$win"
  xdotool key ctrl+q
  for ((t = 0; t < 50; t++)); do
    alive "$viewer_pid" || break
    sleep 0.1
  done
  alive "$viewer_pid" && fail "the viewer did not exit within 5 s of Ctrl+Q"
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=
  [ "$status" -eq 0 ] || fail "the viewer exited with status $status after Ctrl+Q"
}

no_settings_written() {
  local written
  written=$(find "$home" "$config" -mindepth 1 2>/dev/null || true)
  [ -z "$written" ] || fail "the viewer wrote to the home or config folder:
$written"
}

demo="$src/examples/demo.cg"
caption="vavaVA - $demo"

# --- where the client area starts -------------------------------------------

# Qt paints the menu bar and the client area into the one X window, so a
# screenshot cannot tell where one ends. With native child windows each has an
# X window of its own whose place the server reports; the layout is the same.
start_viewer layout "$demo" QT_USE_NATIVE_WINDOWS=1
win=$(wait_window_named "$caption" 100) || fail "no window named \"$caption\" within 10 s; $(viewer_state)"
window_geometry "$win" || fail "no geometry for window $win"
children=$(xwininfo -children -id "$win" 2>&1) || fail "xwininfo could not list the children of $win:
$children"
# A child line ends in "WxH+X+Y  +ROOTX+ROOTY"; the client area is the child
# at the left edge, as wide as the window, below the top edge.
client_top=$(sed -nE "s/.* ${WIDTH}x([0-9]+)\\+0\\+([0-9]+) +\\+-?[0-9]+\\+-?[0-9]+\$/\\2 \\1/p" <<<"$children" |
  awk -v height="$HEIGHT" '$1 > 0 && $1 + $2 == height { print $1 }')
if [ -z "$client_top" ] || [ "$(wc -l <<<"$client_top")" -ne 1 ]; then
  fail "no single client area below the menu bar of window $win:
$children"
fi
log "client area starts $client_top px below the window's top edge"
quit_viewer "$win"

# --- case A: the demo pair --------------------------------------------------

expected="$work/expected.ppm"
"$tools/e2e_expected" "$demo" "$expected" || fail "e2e_expected could not render $demo"

start_viewer demo "$demo"
win=$(wait_window_named "$caption" 100) || fail "no window named \"$caption\" within 10 s; $(viewer_state)"
log "window $win \"$caption\""

window_geometry "$win" || fail "no geometry for window $win"
if [ "$WIDTH" != 237 ] || [ "$HEIGHT" != 141 ]; then
  fail "window $win is ${WIDTH}x$HEIGHT, not 237x141"
fi

expect_picture "$win" demo

# The Open dialog comes up on Ctrl+O and Escape cancels it.
focus "$win"
xdotool key ctrl+o
dialog=$(wait_other_window "$win") || fail "no dialog window within 10 s of Ctrl+O; $(viewer_state)"
log "dialog $dialog \"$(xdotool getwindowname "$dialog" 2>/dev/null || true)\""
focus "$dialog"
xdotool key Escape
wait_window_hidden "$dialog" || fail "the dialog $dialog is still shown 5 s after Escape"
alive "$viewer_pid" || fail "the viewer ended when the dialog was cancelled"

# Cancelling keeps the picture: same caption, and the area the dialog covered
# is painted again.
name=$(xdotool getwindowname "$win" 2>/dev/null || true)
[ "$name" = "$caption" ] || fail "after cancelling the dialog the caption is \"$name\", not \"$caption\""
focus "$win"
expect_picture "$win" demo-after-dialog

quit_viewer "$win"
no_settings_written
log "case A passed"

# --- case B: a name that forms no pair ----------------------------------------

missing="$work/no-such-picture.cg"
start_viewer missing "$missing"
win=$(wait_window_named "vavaVA" 100) || fail "no window named exactly \"vavaVA\" within 10 s for $missing; $(viewer_state)"
log "window $win \"vavaVA\""
quit_viewer "$win"
no_settings_written
log "case B passed"

# --- case C: no session bus, no runtime folder --------------------------------

# Qt would make a runtime folder of its own in the temporary folder, and
# libdbus would start a session bus (which outlives the viewer and writes to
# the home folder); the viewer must do neither. A runtime folder that is
# named but missing must not be made either.
tmp="$work/tmp"
mkdir -p "$tmp"
buses_before=$(pgrep -f 'dbus-launch --autolaunch' | sort || true)
for runtime in unset "$work/missing-runtime"; do
  if [ "$runtime" = unset ]; then
    start_viewer bare "$demo" -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR TMPDIR="$tmp"
  else
    start_viewer bare "$demo" -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" TMPDIR="$tmp"
  fi
  win=$(wait_window_named "$caption" 100) || fail "no window named \"$caption\" within 10 s without a bus; $(viewer_state)"
  expect_picture "$win" demo-without-bus
  quit_viewer "$win"
  no_settings_written
  made=$(find "$tmp" -mindepth 1 2>/dev/null || true)
  [ -z "$made" ] || fail "the viewer made something in the temporary folder:
$made"
  [ ! -e "$work/missing-runtime" ] || fail "the viewer made the missing runtime folder"
  buses_after=$(pgrep -f 'dbus-launch --autolaunch' | sort || true)
  [ "$buses_after" = "$buses_before" ] || fail "a session bus was started: $(pgrep -af dbus-launch)"
done
log "case C passed"

# --- case D: stepping to the next picture with the keyboard ------------------

# Two pairs in a folder of their own; the second is the first with its halves
# swapped, so the two pictures differ everywhere a step could be missed.
steps="$work/steps"
mkdir -p "$steps"
cp "$demo" "$steps/a.cg"
cp "${demo%.cg}.cl" "$steps/a.cl"
{ tail -c 7040 "$demo"; head -c 7040 "$demo"; } >"$steps/b.cg"
cp "${demo%.cg}.cl" "$steps/b.cl"
"$tools/e2e_expected" "$steps/b.cg" "$work/expected-b.ppm" || fail "e2e_expected could not render $steps/b.cg"
start_viewer steps "$steps/a.cg"
win=$(wait_window_named "vavaVA - $steps/a.cg" 100) || fail "no window for $steps/a.cg; $(viewer_state)"
expect_picture "$win" step-a
focus "$win"
xdotool key Right
win=$(wait_window_named "vavaVA - $steps/b.cg" 50) || fail "Right did not step to b.cg; $(viewer_state)"
expected="$work/expected-b.ppm"
expect_picture "$win" step-b
quit_viewer "$win"
no_settings_written
log "case D passed"
