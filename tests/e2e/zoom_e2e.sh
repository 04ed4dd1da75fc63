#!/usr/bin/env bash
# zoom_e2e.sh VIEWER TOOLS_DIR SOURCE_DIR
#
# The real viewer on a 1024 x 768 virtual X server with a window manager
# (openbox), as a user zooms it, makes it full screen and copies the picture.
# At each factor the window shows the whole demo picture at the top-left
# corner of its client area, every pixel an exact block, and back at 1x it
# has its old size; full screen centres the picture at 5x on one colour, and
# Escape puts the window back where and as it was; Ctrl+C puts the picture
# on the clipboard at 1x, exactly, as a PNG that xclip reads. At the scales
# of laptops' screens (125, 150 and 175 %) every picture pixel is a block of
# whole screen pixels, the same for all, at 1x to 3x, the window showing all
# of the picture.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin zoom_e2e vavava-zoom-e2e "VIEWER TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}
wm_pid=

e2e_stop() {
  reap -KILL "$viewer_pid"
  reap "$wm_pid"
}

start_xvfb 1300 1024x768
mkdir -p "$work/home" "$work/config"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
plain_qt

start_openbox

# Ends with the demo picture at factor k in $work/expected-k.ppm.
demo="$src/examples/demo.cg"
render_expected "$demo" "$work/expected-1.ppm"
for k in 2 3 5; do
  convert "$work/expected-1.ppm" -scale "$((k * 100))%" "$work/expected-$k.ppm"
done

start_viewer zoom "$demo"
win=$(wait_window_named "vavaVA - $demo" 100 "$viewer_pid") || fail "no viewer window within 10 s; $(viewer_state)"
wait_geometry "$win" 237x141 "at first"
expected="$work/expected-1.ppm"
expect_picture_by at-1x wm_screenshot "$win" at-1x
focus "$win"

# The keys and the wheel, and the size the window takes at each factor: the
# picture's, and the menu bar above it.
xdotool key plus
wait_geometry "$win" '352x*' "after +"
bar=$((HEIGHT - 160))
if [ "$bar" -le 0 ] || [ "$bar" -ge 141 ]; then
  fail "at 2x the window is ${WIDTH}x$HEIGHT"
fi
expected="$work/expected-2.ppm"
expect_picture_by zoom-2 wm_screenshot "$win" zoom-2
xdotool mousemove --window "$win" 40 60 keydown ctrl click 4 keyup ctrl
wait_geometry "$win" 528x$((240 + bar)) "after Ctrl and the wheel up"
expected="$work/expected-3.ppm"
expect_picture_by zoom-3 wm_screenshot "$win" zoom-3
# The screen holds no more than 5x.
xdotool key KP_Add equal equal equal
wait_geometry "$win" 880x$((400 + bar)) "after 5 factors and more"
expected="$work/expected-5.ppm"
expect_picture_by zoom-5 wm_screenshot "$win" zoom-5
xdotool key 0
wait_geometry "$win" 237x141 "after 0"
xdotool key minus plus
wait_geometry "$win" 352x$((160 + bar)) "after - and +"
windowed="${WIDTH}x$HEIGHT+$X+$Y"

# Full screen: the picture in the middle at 5x, one colour round it.
xdotool key f
wait_geometry "$win" 1024x768+0+0 "in full screen"
sleep 0.3 # the paint after the window manager's resize
expect_centred 5 1024x768 full-screen
xdotool key Escape
wait_geometry "$win" "$windowed" "after Escape"
expected="$work/expected-2.ppm"
expect_picture_by after-full-screen wm_screenshot "$win" after-full-screen

# Ctrl+C: the picture at 1x, exactly, whatever the factor.
xdotool key ctrl+c
timeout 5 xclip -selection clipboard -t image/png -o >"$work/clip.png" ||
  fail "xclip read no image/png from the clipboard after Ctrl+C; $(viewer_state)"
compare -metric AE "$work/clip.png" "$work/expected-1.ppm" null: 2>"$work/compare.txt" ||
  fail "the clipboard's image is not the picture at 1x: $(identify "$work/clip.png" 2>&1), $(cat "$work/compare.txt") pixels differ"
log "the clipboard holds the picture at 1x"

quit_viewer "$win"

# Scaled: at factor k and scale r, blocks of max(1, round(k r)) pixels.
for scale in 1.25 1.5 1.75; do
  start_viewer "scale-$scale" "$demo" QT_SCALE_FACTOR="$scale"
  win=$(wait_window_named "vavaVA - $demo" 100 "$viewer_pid") || fail "no viewer window within 10 s at scale $scale; $(viewer_state)"
  focus "$win"
  for k in 1 2 3; do
    block=$(awk -v k="$k" -v r="$scale" 'BEGIN { b = int(k * r + 0.5); print b < 1 ? 1 : b }')
    [ -f "$work/expected-$block.ppm" ] ||
      convert "$work/expected-1.ppm" -scale "$((block * 100))%" "$work/expected-$block.ppm"
    expected="$work/expected-$block.ppm"
    expect_picture_by "scale-$scale-$k" wm_screenshot "$win" "scale-$scale-$k"
    xdotool key plus
  done
  quit_viewer "$win" "at scale $scale"
done
log "passed"
