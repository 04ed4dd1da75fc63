#!/usr/bin/env bash
# wayland_e2e.sh VIEWER TOOLS_DIR SOURCE_DIR
#
# Runs the real viewer as a native Wayland client of a headless compositor of
# its own and checks what is on its screen: a top-level window of the
# viewer's process with the pair's caption and the form's size, the demo
# picture pixel for pixel at the top-left corner of its client area, under
# the menu bar; then a name that forms no pair gives the bare caption. The
# home folder must stay empty, and the runtime folder hold only the
# compositor's socket. The compositor places windows itself and tells where
# through its debug interface, which also lets its screenshooter in. Qt is
# told to draw no decoration of its own, so the window is just the menu bar
# and the client area, as on X, where a frame is the window manager's.
#
# On failure the scratch folder, screenshots included, is kept and its path
# printed.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VIEWER TOOLS_DIR SOURCE_DIR" >&2
  exit 2
fi
viewer=$(realpath -e -- "$1")
tools=$(realpath -e -- "$2")
src=$(realpath -e -- "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/vavava-wayland-XXXXXX")
keep_work=0
weston_pid=
viewer_pid=
viewer_log=
find_out=
TITLE=

cleanup() {
  local status=$?
  for pid in "$viewer_pid" "$weston_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ "$status" -eq 0 ] && [ "$keep_work" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "wayland_e2e: scratch files kept in $work" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

log() { echo "wayland_e2e: $*"; }

fail() {
  keep_work=1
  echo "wayland_e2e: FAIL: $*" >&2
  if [ -s "$work/scene.txt" ]; then
    echo "--- the compositor's last scene ($work/scene.txt):" >&2
    cat "$work/scene.txt" >&2
  fi
  if [ -n "$find_out" ] && [ -s "$find_out" ]; then
    echo "--- e2e_find output ($find_out):" >&2
    cat "$find_out" >&2
  fi
  if [ -n "$viewer_log" ] && [ -s "$viewer_log" ]; then
    echo "--- viewer output ($viewer_log):" >&2
    cat "$viewer_log" >&2
  fi
  if [ -s "$work/weston.log" ]; then
    echo "--- weston output, last lines ($work/weston.log):" >&2
    tail -n 20 "$work/weston.log" >&2
  fi
  exit 1
}

alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# --- the compositor -------------------------------------------------------------

# A runtime folder of this run's own holds the socket, so runs in parallel
# cannot meet; no X server is named, so nothing can fall back to X.
runtime="$work/runtime"
home="$work/home"
mkdir -p "$runtime" "$home" "$work/weston-home"
chmod 700 "$runtime"
unset DISPLAY WAYLAND_SOCKET XAUTHORITY
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-e2e

# --debug lets the screenshooter and the scene dump in; no idle blanking.
HOME="$work/weston-home" weston --backend=headless-backend.so --use-pixman --debug --no-config \
  --socket="$WAYLAND_DISPLAY" --width=800 --height=600 --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for ((t = 0; t < 100; t++)); do
  [ -S "$runtime/$WAYLAND_DISPLAY" ] && weston-debug -l >/dev/null 2>&1 && break
  alive "$weston_pid" || fail "weston ended at start"
  sleep 0.05
done
weston-debug -l >/dev/null 2>&1 || fail "weston did not answer on $runtime/$WAYLAND_DISPLAY within 5 s"
log "weston on $WAYLAND_DISPLAY"

# --- the viewer -------------------------------------------------------------------

export HOME="$home" QT_QPA_PLATFORM=wayland QT_WAYLAND_DISABLE_WINDOWDECORATION=1
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME QT_WAYLAND_SHELL_INTEGRATION \
  QT_WAYLAND_DECORATION
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR \
  QT_FONT_DPI QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_DEVICE_PIXEL_RATIO

start_viewer() { # NAME PATH
  viewer_log="$work/viewer-$1.log"
  (cd "$work" && exec "$viewer" "$2") >"$viewer_log" 2>&1 &
  viewer_pid=$!
}

stop_viewer() {
  alive "$viewer_pid" || fail "the viewer has ended by itself"
  kill "$viewer_pid"
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=
}

# Sets X Y WIDTH HEIGHT and TITLE from the compositor's scene: the place of
# the viewer's top-level window, which weston chooses. Fails while there is
# none with caption $1.
scene_window() { # CAPTION
  weston-debug scene-graph >"$work/scene.txt" 2>&1 || return 1
  local found
  found=$(awk -v pid="$viewer_pid" '
    /^\t*View [0-9]+ / {
      mine = index($0, "(role xdg_toplevel, PID " pid ",") > 0
      title = ""
      if (mine && match($0, /top-level window \047.*\047 of /))
        title = substr($0, RSTART + 18, RLENGTH - 23)
      next
    }
    # position: (X1, Y1) -> (X2, Y2)
    mine && /^\t*position: / {
      sub(/->/, " ")
      gsub(/[^0-9-]+/, " ")
      print $1, $2, $3 - $1, $4 - $2, title
      exit
    }
  ' "$work/scene.txt")
  [ -n "$found" ] || return 1
  read -r X Y WIDTH HEIGHT TITLE <<<"$found"
  [ "$TITLE" = "$1" ]
}

wait_window() { # CAPTION
  local t
  for ((t = 0; t < 100; t++)); do
    scene_window "$1" && return 0
    alive "$viewer_pid" || fail "the viewer ended before its window came up"
    sleep 0.1
  done
  fail "no top-level window of the viewer's with caption \"$1\" within 10 s${TITLE:+ (caption \"$TITLE\")}"
}

# A screenshot by weston's screenshooter, which names its file after the
# time, into a folder of its own; then the picture at the client area's
# top-left corner, under the menu bar, within 10 s.
expect_picture() { # TAG
  local t rc dir="$work/shots-$1" png shot="$work/shot-$1.ppm"
  find_out="$work/find-$1.txt"
  for ((t = 0; t < 40; t++)); do
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && weston-screenshooter) >"$work/screenshooter.log" 2>&1 ||
      fail "weston-screenshooter failed ($1): $(cat "$work/screenshooter.log")"
    png=$(find "$dir" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n 1)
    [ -n "$png" ] || fail "weston-screenshooter wrote no wayland-screenshot-*.png ($1)"
    convert "$png" "ppm:$shot" || fail "convert could not read $png ($1)"
    rc=0
    "$tools/e2e_find" "$shot" "$expected" "$X" "$Y" "$WIDTH" "$HEIGHT" >"$find_out" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ]; then
      log "$1: $(cat "$find_out")"
      return 0
    fi
    [ "$rc" -eq 1 ] || fail "e2e_find could not run ($1)"
    sleep 0.25
  done
  fail "the picture is not at the top-left corner of the client area ($1); screenshot $shot"
}

# The runtime folder holds only weston's socket and its lock.
no_settings_written() {
  local written
  written=$(find "$home" "$runtime" -mindepth 1 \
    ! -path "$runtime/$WAYLAND_DISPLAY" ! -path "$runtime/$WAYLAND_DISPLAY.lock" 2>/dev/null || true)
  [ -z "$written" ] || fail "the viewer wrote to the home or the runtime folder:
$written"
}

demo="$src/examples/demo.cg"
expected="$work/expected.ppm"
"$tools/e2e_expected" "$demo" "$expected" || fail "e2e_expected could not render $demo"

# --- the demo pair ----------------------------------------------------------------------

start_viewer demo "$demo"
wait_window "vavaVA - $demo"
log "window at $X,$Y, ${WIDTH}x$HEIGHT, \"$TITLE\""
if [ "$WIDTH" != 237 ] || [ "$HEIGHT" != 141 ]; then
  fail "the window is ${WIDTH}x$HEIGHT, not 237x141"
fi
expect_picture demo
stop_viewer
no_settings_written

# --- a name that forms no pair --------------------------------------------------------

start_viewer missing "$work/no-such-picture.cg"
wait_window "vavaVA"
stop_viewer
no_settings_written
log "passed"
