#!/usr/bin/env bash
# screen_e2e.sh VIEWER TOOLS_DIR SOURCE_DIR
#
# The real viewer where the screen does not help it. On a bare X server, with
# no window manager to make full screen, `f` makes the window take the whole
# screen itself, the picture centred at 5x, and `f` and Escape put it back
# where and as it was. On a 320 x 200 screen under openbox, the window that
# is designed to open at 192, 101 opens on the screen, frame and all.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin screen_e2e vavava-screen-e2e "VIEWER TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}
wm_pid=

e2e_stop() {
  reap -KILL "$viewer_pid"
  reap "$wm_pid"
}

mkdir -p "$work/home" "$work/config"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
plain_qt
demo="$src/examples/demo.cg"
render_expected "$demo" "$work/expected-1.ppm"
convert "$work/expected-1.ppm" -scale 500% "$work/expected-5.ppm"
expected="$work/expected-1.ppm"

# --- full screen with no window manager -------------------------------------------
start_xvfb 1700 1024x768
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  fail "a window manager runs on the bare server"
fi
start_viewer bare "$demo"
win=$(wait_window_named "vavaVA - $demo" 100 "$viewer_pid") || fail "no viewer window within 10 s; $(viewer_state)"
wait_geometry "$win" 237x141+192+101 "at first, on the bare server"
expect_picture_by bare-at-1x wm_screenshot "$win" bare-at-1x
for leave in f Escape F11; do
  enter=f
  [ "$leave" != F11 ] || enter=F11
  focus "$win"
  xdotool key "$enter"
  wait_geometry "$win" 1024x768+0+0 "after $enter on the bare server"
  expect_centred 5 1024x768 "bare-full-screen-$enter"
  xdotool key "$leave"
  wait_geometry "$win" 237x141+192+101 "after $leave on the bare server"
  expect_picture_by "bare-after-$leave" wm_screenshot "$win" "bare-after-$leave"
done
quit_viewer "$win" "on the bare server"
reap "$xvfb_pid"
xvfb_pid=

# --- a screen smaller than the window's designed place ----------------------------
start_xvfb 1800 320x200
start_openbox
start_viewer small "$demo"
win=$(wait_window_named "vavaVA - $demo" 100 "$viewer_pid") || fail "no viewer window within 10 s; $(viewer_state)"
wait_geometry "$win" 237x141 "at first, on the small screen"
# The frame's place: the window's less the frame's extents (left, right,
# top, bottom), once openbox has put them on the window.
for ((t = 0; ; t++)); do
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  [ -z "$extents" ] || break
  [ "$t" -lt 50 ] || fail "openbox put no _NET_FRAME_EXTENTS on the window"
  sleep 0.1
done
IFS=, read -r left right top bottom <<<"$extents"
for ((t = 0; ; t++)); do
  client_geometry "$win" || fail "no geometry for the window on the small screen"
  frame="$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))"
  if [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] &&
    [ $((X + WIDTH + right)) -le 320 ] && [ $((Y + HEIGHT + bottom)) -le 200 ]; then
    break
  fi
  [ "$t" -lt 30 ] || fail "the window's frame is at $frame, not on the 320x200 screen"
  sleep 0.1
done
log "on the small screen the frame is at $frame"
expect_picture_by small-at-1x wm_screenshot "$win" small-at-1x
quit_viewer "$win" "on the small screen"
log "passed"
