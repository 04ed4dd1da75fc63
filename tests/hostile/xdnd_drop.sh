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

private_session

# A name that needs percent-encoding in the uri-list.
mkdir "$work/drop zone"
for n in 1 2; do
  cp "$src/examples/demo.cg" "$work/drop zone/pär $n.cg"
  cp "$src/examples/demo.cl" "$work/drop zone/pär $n.cl"
done
expected="$work/expected.ppm"
render_expected "$work/drop zone/pär 1.cg" "$expected"

start_viewer drop "$work/none.cg"
target=$(wait_window_named vavaVA 100 "$viewer_pid") || fail "no viewer window named \"vavaVA\""

# drag TAG PATH [--copy-or-move]: our drag source carries PATH onto the
# viewer; the viewer must show it and tell the source it took a copy.
drag() {
  local tag=$1 dropped=$2 offer=${3:-} log="$work/source-$1.log"
  # The drag source is a plain Qt program: without a bus address it would
  # make libdbus start a session bus, which outlives it.
  DBUS_SESSION_BUS_ADDRESS=disabled: "$source_program" $offer 500 400 "$dropped" >"$log" 2>&1 &
  source_pid=$!
  source_win=$(wait_window_named "vavava drag source" 100 "$source_pid") ||
    fail "no drag source window ($tag)"

  window_geometry "$source_win" || fail "no geometry for the drag source"
  local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  window_geometry "$target" || fail "no geometry for the viewer"
  local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2)) i t
  log "$tag: dragging from ($from_x, $from_y) to the viewer at ($to_x, $to_y)"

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

  local want="vavaVA - $dropped"
  wait_caption "$target" "$want" 100 "after the drop ($tag)"
  log "$tag: caption \"$want\""
  expect_picture "$target" "$tag"

  for ((t = 0; t < 50; t++)); do
    grep -q "drag ended" "$log" && break
    sleep 0.1
  done
  # A source told "moved" may delete what it dragged: the viewer only reads.
  grep -qx "drag ended: copied" "$log" ||
    fail "$tag: the drag source was not told the drop was taken as a copy: $(cat "$log")"
  [ -f "$dropped" ] || fail "$tag: the dropped file is gone"
  reap "$source_pid"
  source_pid=
}

drag copy "$work/drop zone/pär 1.cg"
# A file manager may offer Copy and Move with Move first.
drag copy-or-move "$work/drop zone/pär 2.cg" --copy-or-move
alive "$viewer_pid" || fail "the viewer ended after the drops"
log "passed"
