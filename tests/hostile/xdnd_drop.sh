#!/usr/bin/env bash
# xdnd_drop.sh VIEWER DRAG_SOURCE E2E_TOOLS_DIR SOURCE_DIR
#
# A real drop from a second program: on an X server of its own, the viewer is
# started on a name that forms no pair, our drag source offers a pair's path,
# and the pointer carries it over with xdotool. The viewer must then show the
# path in its caption and the picture at its client area's top-left corner.
# On failure the scratch folder, screenshots included, is kept.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=../e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

source_pid=
e2e_begin xdnd_drop vavava-xdnd "VIEWER DRAG_SOURCE E2E_TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} source_program=${e2e_args[1]} tools=${e2e_args[2]} src=${e2e_args[3]}

e2e_stop() { reap "$source_pid" "$viewer_pid"; }

# Every log: the viewer's, the drag source's and the X server's.
e2e_diagnose() {
  local f
  for f in "$work"/*.log; do
    [ -s "$f" ] || continue
    echo "--- $f:"
    cat "$f"
  done
  show_file "e2e_find output" "$find_out"
}

start_xvfb 200

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY
export QT_QPA_PLATFORM=xcb
plain_qt

# A name that needs percent-encoding in the uri-list.
mkdir "$work/drop zone"
dropped="$work/drop zone/pär 1.cg"
cp "$src/examples/demo.cg" "$dropped"
cp "$src/examples/demo.cl" "${dropped%.cg}.cl"
expected="$work/expected.ppm"
render_expected "$dropped" "$expected"

start_viewer drop "$work/none.cg"
target=$(wait_window_named vavaVA 100 "$viewer_pid") || fail "no viewer window named \"vavaVA\""

# The drag source is a plain Qt program: without a bus address it would make
# libdbus start a session bus, which outlives it.
DBUS_SESSION_BUS_ADDRESS=disabled: "$source_program" 500 400 "$dropped" >"$work/source.log" 2>&1 &
source_pid=$!
source_win=$(wait_window_named "vavava drag source" 100 "$source_pid") || fail "no drag source window"

window_geometry "$source_win" || fail "no geometry for the drag source"
from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
window_geometry "$target" || fail "no geometry for the viewer"
to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))
log "dragging from ($from_x, $from_y) to the viewer at ($to_x, $to_y)"

# Steps, so that the source sees a drag begin and the target an enter and moves.
xdotool mousemove --sync "$from_x" "$from_y"
sleep 0.2
xdotool mousedown 1
for ((i = 1; i <= 20; i++)); do
  xdotool mousemove "$((from_x + (to_x - from_x) * i / 20))" "$((from_y + (to_y - from_y) * i / 20))"
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1

want="vavaVA - $dropped"
wait_caption "$target" "$want" 100 "after the drop"
log "caption \"$want\""
expect_picture "$target" drop

for ((t = 0; t < 50; t++)); do
  grep -q "drag ended" "$work/source.log" && break
  sleep 0.1
done
grep -qx "drag ended: copied" "$work/source.log" || fail "the drag source was not told the drop was taken"
alive "$viewer_pid" || fail "the viewer ended after the drop"
log "passed"
