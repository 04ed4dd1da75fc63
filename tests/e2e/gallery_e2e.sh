#!/usr/bin/env bash
# gallery_e2e.sh VIEWER TOOLS_DIR CGCL SOURCE_DIR
#
# The real viewer under Xvfb and a window manager, as a user opens the
# gallery of a folder of three pairs: Enter shows the tiles, each exactly the
# pair's picture at 1x, 8 pixels apart from the client area's corner on; the
# window grows to four tiles across. End, Left and Enter open the second pair in
# the picture view, g goes back to the gallery, and a pair copied into the
# folder while the gallery is shown appears as the fourth tile.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin gallery_e2e vavava-gallery-e2e "VIEWER TOOLS_DIR CGCL SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} cgcl=${e2e_args[2]} src=${e2e_args[3]}
wm_pid=

e2e_stop() {
  reap -KILL "$viewer_pid"
  reap "$wm_pid"
}

start_xvfb 1900 1024x768
mkdir -p "$work/home" "$work/config"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
plain_qt
start_openbox

# Three pairs of our own: the demo, the demo with every index one higher,
# and an imported picture.
g="$work/g"
mkdir "$g"
cp "$src/examples/demo.cg" "$g/a.cg"
cp "$src/examples/demo.cl" "$g/a.cl"
tr '\000-\377' '\001-\377\000' <"$src/examples/demo.cg" >"$g/b.cg"
cp "$src/examples/demo.cl" "$g/b.cl"
"$cgcl" import -o "$g/c" "$src/fuzz/corpus/png_import/indexed8.png" >"$work/cgcl.log" 2>&1 ||
  fail "cgcl import failed: $(cat "$work/cgcl.log")"
for p in a b c; do
  render_expected "$g/$p.cg" "$work/tile-$p.ppm"
done

start_viewer gallery "$g/a.cg"
win=$(wait_window_named "vavaVA - $g/a.cg" 100 "$viewer_pid") || fail "no viewer window within 10 s; $(viewer_state)"
focus "$win"
xdotool key Return
for ((t = 0; t < 50; t++)); do
  client_geometry "$win" && [ "$WIDTH" -ge 744 ] && break
  sleep 0.1
done
[ "$WIDTH" -ge 744 ] || fail "the gallery's window is ${WIDTH}x$HEIGHT, less than four tiles across"
log "the gallery's window: ${WIDTH}x$HEIGHT"
# The last selected: its frame is then away from the corner.
xdotool key End
wait_caption "$win" "vavaVA - $g/c.cg" 20 "after End"

# The tile at the corner, with the gap above and left of it in the colour
# the rows below the tiles show.
shot="$work/shot-gallery.ppm"
import -silent -window root "ppm:$shot" || fail "import could not take a screenshot"
bg=$(convert "$shot" -crop "1x1+$((X + 2))+$((Y + HEIGHT - 3))" -format '%[pixel:p{0,0}]' info:)
convert "$work/tile-a.ppm" -background "$bg" -gravity southeast -extent 184x88 "$work/corner.ppm"
expected="$work/corner.ppm"
expect_picture_by gallery wm_screenshot "$win" gallery
read -r cx cy < <(sed -n 's/.*found at \([0-9]*\),\([0-9]*\).*/\1 \2/p' "$find_out" | head -n 1)
[ -n "${cx:-}" ] || fail "no place in e2e_find's answer: $(cat "$find_out")"

# Tile n of the first row (0 the first) shows pair p, exactly, within 3 s.
expect_tile() { # N P TAG
  local t diff
  for ((t = 0; t < 30; t++)); do
    import -silent -window root "ppm:$work/shot-$3.ppm" || fail "import could not take a screenshot"
    convert "$work/shot-$3.ppm" -crop "176x80+$((cx + 8 + $1 * 184))+$((cy + 8))" +repage "$work/tile-$3.ppm"
    diff=$(compare -metric AE "$work/tile-$3.ppm" "$work/tile-$2.ppm" null: 2>&1 || true)
    if [ "$diff" = 0 ]; then
      log "$3: tile $1 shows $2"
      return 0
    fi
    sleep 0.1
  done
  fail "$3: tile $1 is not the picture of $2 ($diff pixels differ); screenshot $work/shot-$3.ppm"
}
expect_tile 1 b second
expect_tile 2 c third

xdotool key Left
wait_caption "$win" "vavaVA - $g/b.cg" 20 "after Left"
xdotool key Return
expected="$work/tile-b.ppm"
expect_picture_by opened wm_screenshot "$win" opened
wait_caption "$win" "vavaVA - $g/b.cg" 20 "in the picture view"

xdotool key g
expect_tile 2 c back
# A pair added while the gallery is shown.
cp "$src/examples/demo.cl" "$g/d.cl"
cp "$src/examples/demo.cg" "$g/d.cg.part"
mv "$g/d.cg.part" "$g/d.cg"
expect_tile 3 a added
wait_caption "$win" "vavaVA - $g/b.cg" 20 "with a pair added"

quit_viewer "$win"
log "passed"
