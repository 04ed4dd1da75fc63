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

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin viewer_e2e vavava-e2e "VIEWER TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}

e2e_stop() { reap -KILL "$viewer_pid"; }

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

e2e_diagnose() {
  dump_windows
  show_outputs
}

start_xvfb 200

# --- the viewer's environment ---------------------------------------------

home="$work/home"
config="$work/config"
mkdir -p "$home" "$config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$home" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$work/runtime"
# Caches and data default to the home folder, where a write would be seen.
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY
export QT_QPA_PLATFORM=xcb
plain_qt

# Ctrl+Q in window $1: the viewer must end with status 0 within 5 s.
quit_viewer() {
  local status=0
  press_ctrl_q "$1" 50
  wait "$viewer_pid" || status=$?
  viewer_pid=
  [ "$status" -eq 0 ] || fail "the viewer exited with status $status after Ctrl+Q"
}

no_settings_written() {
  nothing_below "the viewer wrote to the home or config folder" "$home" "$config"
}

demo="$src/examples/demo.cg"
caption="vavaVA - $demo"

# --- where the client area starts -------------------------------------------

# Qt paints the menu bar and the client area into the one X window, so a
# screenshot cannot tell where one ends. With native child windows each has an
# X window of its own whose place the server reports; the layout is the same.
start_viewer layout "$demo" QT_USE_NATIVE_WINDOWS=1
win=$(wait_window_named "$caption" 100 "$viewer_pid") || fail "no window named \"$caption\" within 10 s; $(viewer_state)"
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
render_expected "$demo" "$expected"

start_viewer demo "$demo"
win=$(wait_window_named "$caption" 100 "$viewer_pid") || fail "no window named \"$caption\" within 10 s; $(viewer_state)"
log "window $win \"$caption\""

window_geometry "$win" || fail "no geometry for window $win"
if [ "$WIDTH" != 237 ] || [ "$HEIGHT" != 141 ]; then
  fail "window $win is ${WIDTH}x$HEIGHT, not 237x141"
fi

# X11 docks tie a window to its launcher by the window's class: it must be
# the launcher's StartupWMClass, and that the launcher's desktop ID.
launcher="$src/res/org.vavava.vavava.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$launcher")
[ "$wm_class" = "$(basename "$launcher" .desktop)" ] || fail "StartupWMClass in $launcher is \"$wm_class\", not the desktop ID"
classes=$(xprop -id "$win" WM_CLASS 2>&1) || fail "xprop could not read the class of window $win: $classes"
[[ $classes == *", \"$wm_class\"" ]] || fail "window $win has $classes, not the class \"$wm_class\""

expect_picture "$win" demo

# The Open dialog comes up on Ctrl+O and Escape cancels it.
use_dialog "$win" Escape xdotool key Escape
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
win=$(wait_window_named "vavaVA" 100 "$viewer_pid") || fail "no window named exactly \"vavaVA\" within 10 s for $missing; $(viewer_state)"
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
# Only a bus started for this run's home counts: other tests may run at once.
our_buses() {
  local pid
  for pid in $(pgrep -f 'dbus-launch --autolaunch' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$home"; then
      echo "$pid"
    fi
  done
}
for runtime in unset "$work/missing-runtime"; do
  if [ "$runtime" = unset ]; then
    start_viewer bare "$demo" -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR TMPDIR="$tmp"
  else
    start_viewer bare "$demo" -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" TMPDIR="$tmp"
  fi
  win=$(wait_window_named "$caption" 100 "$viewer_pid") || fail "no window named \"$caption\" within 10 s without a bus; $(viewer_state)"
  expect_picture "$win" demo-without-bus
  quit_viewer "$win"
  no_settings_written
  nothing_below "the viewer made something in the temporary folder" "$tmp"
  [ ! -e "$work/missing-runtime" ] || fail "the viewer made the missing runtime folder"
  started=$(our_buses)
  [ -z "$started" ] || fail "a session bus was started for this run: dbus-launch, pid" $started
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
render_expected "$steps/b.cg" "$work/expected-b.ppm"
start_viewer steps "$steps/a.cg"
win=$(wait_window_named "vavaVA - $steps/a.cg" 100 "$viewer_pid") || fail "no window for $steps/a.cg; $(viewer_state)"
expect_picture "$win" step-a
focus "$win"
xdotool key Right
win=$(wait_window_named "vavaVA - $steps/b.cg" 50 "$viewer_pid") || fail "Right did not step to b.cg; $(viewer_state)"
expected="$work/expected-b.ppm"
expect_picture "$win" step-b
quit_viewer "$win"
no_settings_written
log "case D passed"
