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

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

weston_pid=
TITLE=
e2e_begin wayland_e2e vavava-wayland "VIEWER TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}

e2e_stop() { reap "$viewer_pid" "$weston_pid"; }

e2e_diagnose() {
  show_file "the compositor's last scene" "$work/scene.txt"
  show_outputs
  show_file "weston output, last lines" "$work/weston.log" 20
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
plain_qt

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
# time, into a folder of its own. The window's place is the scene's.
weston_screenshot() { # TAG FILE
  local dir="$work/shots-$1" png
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && weston-screenshooter) >"$work/screenshooter.log" 2>&1 ||
    fail "weston-screenshooter failed ($1): $(cat "$work/screenshooter.log")"
  png=$(find "$dir" -maxdepth 1 -name 'wayland-screenshot-*.png' | head -n 1)
  [ -n "$png" ] || fail "weston-screenshooter wrote no wayland-screenshot-*.png ($1)"
  convert "$png" "ppm:$2" || fail "convert could not read $png ($1)"
}

# The runtime folder holds only weston's socket and its lock.
no_settings_written() {
  nothing_below "the viewer wrote to the home or the runtime folder" "$home" "$runtime" \
    -- "$runtime/$WAYLAND_DISPLAY" "$runtime/$WAYLAND_DISPLAY.lock"
}

demo="$src/examples/demo.cg"
expected="$work/expected.ppm"
render_expected "$demo" "$expected"

# --- the demo pair ----------------------------------------------------------------------

start_viewer demo "$demo"
wait_window "vavaVA - $demo"
log "window at $X,$Y, ${WIDTH}x$HEIGHT, \"$TITLE\""
if [ "$WIDTH" != 237 ] || [ "$HEIGHT" != 141 ]; then
  fail "the window is ${WIDTH}x$HEIGHT, not 237x141"
fi
expect_picture_by demo weston_screenshot demo
stop_viewer
no_settings_written

# --- a name that forms no pair --------------------------------------------------------

# On GNOME the dark preference of its dconf database, which under Wayland is
# the only one: the form's colour beside the picture is the dark palette's.
mkdir -p "$work/config/dconf"
"$tools/e2e_settings" dconf "$work/config/dconf/user" /org/gnome/desktop/interface/color-scheme \
  prefer-dark
start_viewer dark "$demo" XDG_CURRENT_DESKTOP=GNOME XDG_CONFIG_HOME="$work/config"
wait_window "vavaVA - $demo"
colour=
for ((t = 0; t < 50; t++)); do
  weston_screenshot dark "$work/dark.ppm"
  colour=$(convert "$work/dark.ppm" -crop "1x1+$((X + WIDTH - 4))+$((Y + HEIGHT - 4))" \
    -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:)
  [ "$colour" = 36,36,36 ] && break
  sleep 0.1
done
[ "$colour" = 36,36,36 ] || fail "on GNOME in dark mode the form is $colour, not 36,36,36"
log "dark on GNOME: the form is $colour"
stop_viewer
no_settings_written

start_viewer missing "$work/no-such-picture.cg"
wait_window "vavaVA"
stop_viewer
no_settings_written
log "passed"
