#!/usr/bin/env bash
# xdnd_drop.sh VIEWER DRAG_SOURCE E2E_TOOLS_DIR SOURCE_DIR
#
# A real drop from a second program: on an X server of its own, the viewer is
# started on a name that forms no pair, our drag source offers a pair's path,
# and the pointer carries it over with xdotool. The viewer must then show the
# path in its caption and the picture at its client area's top-left corner.
# On failure the scratch folder, screenshots included, is kept.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 VIEWER DRAG_SOURCE E2E_TOOLS_DIR SOURCE_DIR" >&2
  exit 2
fi
viewer=$(realpath -e -- "$1")
source_program=$(realpath -e -- "$2")
tools=$(realpath -e -- "$3")
src=$(realpath -e -- "$4")

work=$(mktemp -d "${TMPDIR:-/tmp}/vavava-xdnd-XXXXXX")
keep_work=0
xvfb_pid='' viewer_pid='' source_pid=''

cleanup() {
  local status=$? pid
  for pid in "$source_pid" "$viewer_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -eq 0 ] && [ "$keep_work" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "xdnd_drop: scratch files kept in $work" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

log() { echo "xdnd_drop: $*"; }

fail() {
  keep_work=1
  echo "xdnd_drop: FAIL: $*" >&2
  local f
  for f in "$work"/*.log; do
    [ -s "$f" ] && { echo "--- $f:" >&2; cat "$f" >&2; }
  done
  exit 1
}

alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# As in viewer_e2e.sh: a display number of our own, settled by Xvfb's lock.
start_xvfb() {
  local base=$((200 + $$ % 500)) i n tries
  for ((i = 0; i < 100; i++)); do
    n=$((base + i))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((tries = 0; tries < 200; tries++)); do
      alive "$xvfb_pid" || break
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

# Prints the mapped window named exactly $1, waiting up to 10 s while $2 runs.
wait_window_named() {
  local t id
  for ((t = 0; t < 100; t++)); do
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null || true)" = "$1" ]; then
        echo "$id"
        return 0
      fi
    done
    alive "$2" || return 1
    sleep 0.1
  done
  return 1
}

# Sets X Y WIDTH HEIGHT from window $1's geometry.
window_geometry() {
  local key value
  X='' Y='' WIDTH='' HEIGHT=''
  while IFS='=' read -r key value; do
    case $key in
    X | Y | WIDTH | HEIGHT) printf -v "$key" %s "$value" ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1" 2>/dev/null || true)
  [ -n "$X" ] && [ -n "$Y" ] && [ -n "$WIDTH" ] && [ -n "$HEIGHT" ]
}

start_xvfb || fail "could not start Xvfb"
log "Xvfb on $DISPLAY"

mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY QT_SCALE_FACTOR \
  QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export QT_QPA_PLATFORM=xcb

# A name that needs percent-encoding in the uri-list.
mkdir "$work/drop zone"
dropped="$work/drop zone/pär 1.cg"
cp "$src/examples/demo.cg" "$dropped"
cp "$src/examples/demo.cl" "${dropped%.cg}.cl"
"$tools/e2e_expected" "$dropped" "$work/expected.ppm" || fail "e2e_expected could not render the pair"

(cd "$work" && exec "$viewer" "$work/none.cg") >"$work/viewer.log" 2>&1 &
viewer_pid=$!
target=$(wait_window_named vavaVA "$viewer_pid") || fail "no viewer window named \"vavaVA\""

"$source_program" 500 400 "$dropped" >"$work/source.log" 2>&1 &
source_pid=$!
source_win=$(wait_window_named "vavava drag source" "$source_pid") || fail "no drag source window"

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
name=
for ((t = 0; t < 100; t++)); do
  name=$(xdotool getwindowname "$target" 2>/dev/null || true)
  [ "$name" = "$want" ] && break
  alive "$viewer_pid" || fail "the viewer ended during the drop"
  sleep 0.1
done
[ "$name" = "$want" ] || fail "after the drop the caption is \"$name\", not \"$want\""
log "caption \"$name\""

for ((t = 0; t < 40; t++)); do
  window_geometry "$target" || fail "no geometry for the viewer"
  import -silent -window root "ppm:$work/shot.ppm" || fail "import could not take a screenshot"
  rc=0
  "$tools/e2e_find" "$work/shot.ppm" "$work/expected.ppm" "$X" "$Y" "$WIDTH" "$HEIGHT" \
    >"$work/find.log" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] && break
  [ "$rc" -eq 1 ] || fail "e2e_find could not run"
  sleep 0.25
done
[ "$rc" -eq 0 ] || fail "the dropped picture is not at the client area's top-left corner"
log "picture: $(cat "$work/find.log")"

for ((t = 0; t < 50; t++)); do
  grep -q "drag ended" "$work/source.log" && break
  sleep 0.1
done
grep -qx "drag ended: copied" "$work/source.log" || fail "the drag source was not told the drop was taken"
alive "$viewer_pid" || fail "the viewer ended after the drop"
log "passed"
