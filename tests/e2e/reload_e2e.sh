#!/usr/bin/env bash
# reload_e2e.sh VIEWER TOOLS_DIR CGCL SOURCE_DIR
#
# The real viewer under Xvfb shows a pair again when the real cgcl replaces
# it (import --force writes both files aside and renames them into place):
# a second after cgcl has ended, the screen shows the new picture, under the
# same caption. Then the pair's folder is renamed away, and the window is
# cleared; renamed back, the picture is shown again. Last, where the system
# gives no watch (a user namespace whose inotify instances are none, where
# one can be had), the viewer says so once, and 'r' shows the pair again.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin reload_e2e vavava-reload "VIEWER TOOLS_DIR CGCL SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} cgcl=${e2e_args[2]} src=${e2e_args[3]}

e2e_stop() { reap -KILL "$viewer_pid"; }

start_xvfb 400
private_session

mkdir "$work/w"
pair="$work/w/pic"
cp "$src/examples/demo.cg" "$pair.cg"
cp "$src/examples/demo.cl" "$pair.cl"
expected="$work/expected-before.ppm"
render_expected "$pair.cg" "$expected"

caption="vavaVA - $pair.cg"
start_viewer pic "$pair.cg"
win=$(wait_window_named "$caption" 100 "$viewer_pid") || fail "no window named \"$caption\"; $(viewer_state)"
expect_picture "$win" before

"$cgcl" import --force -o "$pair" "$src/fuzz/corpus/png_import/indexed8.png" >"$work/cgcl.log" 2>&1 ||
  fail "cgcl import --force failed: $(cat "$work/cgcl.log")"
imported=$(date +%s%N)
cmp -s "$pair.cg" "$src/examples/demo.cg" && fail "the import left the pixel file as it was"
expected="$work/expected-after.ppm"
render_expected "$pair.cg" "$expected"

# One screenshot, a second after cgcl ended.
sleep "$(awk -v t="$(($(date +%s%N) - imported))" 'BEGIN { s = 1 - t / 1e9; print (s > 0 ? s : 0) }')"
shot="$work/shot-after.ppm"
x_screenshot "$win" after "$shot"
find_out="$work/find-after.txt"
"$tools/e2e_find" "$shot" "$expected" "$X" "$Y" "$WIDTH" "$HEIGHT" >"$find_out" 2>&1 ||
  fail "a second after cgcl import --force the new picture is not shown; screenshot $shot"
log "shown again: $(cat "$find_out")"
name=$(xdotool getwindowname "$win" 2>/dev/null || true)
[ "$name" = "$caption" ] || fail "the caption is \"$name\", not \"$caption\""

mv "$work/w" "$work/w.x"
wait_caption "$win" vavaVA 20 "with the folder renamed away"
mv "$work/w.x" "$work/w"
wait_caption "$win" "$caption" 20 "with the folder back"
expect_picture "$win" back

press_ctrl_q "$win" 50
status=0
wait "$viewer_pid" || status=$?
viewer_pid=
[ "$status" -eq 0 ] || fail "the viewer exited with status $status after Ctrl+Q"

no_instances='echo 0 >/proc/sys/user/max_inotify_instances'
if ! unshare -U -r sh -c "$no_instances" 2>/dev/null; then
  log "no user namespace of our own: the viewer without a watch not tried"
  log "passed"
  exit 0
fi
viewer_log="$work/viewer-unwatched.log"
# shellcheck disable=SC2016 # expanded by the inner shell
(cd "$work" && exec unshare -U -r sh -c "$no_instances"' && exec "$0" "$1"' "$viewer" "$pair.cg") \
  >"$viewer_log" 2>&1 &
viewer_pid=$!
win=$(wait_window_named "$caption" 100 "$viewer_pid") || fail "no window named \"$caption\" without a watch; $(viewer_state)"
cp "$src/examples/demo.cg" "$pair.cg.new"
cp "$src/examples/demo.cl" "$pair.cl.new"
mv "$pair.cg.new" "$pair.cg"
mv "$pair.cl.new" "$pair.cl"
expected="$work/expected-before.ppm"
focus "$win"
xdotool key r
expect_picture "$win" "shown again by r"
said="vavava: cannot watch $pair.cg for changes: no inotify instance left; press r to show it again"
[ "$(cat "$viewer_log")" = "$said" ] || fail "without a watch the viewer said \"$(cat "$viewer_log")\", not \"$said\""
press_ctrl_q "$win" 50 "without a watch"
status=0
wait "$viewer_pid" || status=$?
viewer_pid=
[ "$status" -eq 0 ] || fail "the viewer without a watch exited with status $status after Ctrl+Q"
log "passed"
