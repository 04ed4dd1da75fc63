#!/usr/bin/env bash
# display_gone_e2e.sh VIEWER SOURCE_DIR
#
# The display going away under the viewer, as when an X session ends or a
# user runs xkill on its window: Qt says the connection broke and ends the
# program with status 1, and the viewer must end that way too, never with a
# fault (a core dump or a crash report after every ended session). And a
# display that is named but does not answer, where Qt would abort: the viewer
# says which it tried and ends with status 1, unless Qt's next choice (X after
# Wayland) answers, where it starts.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin display_gone_e2e vavava-gone "VIEWER SOURCE_DIR" "$@"
viewer=${e2e_args[0]} src=${e2e_args[1]}

e2e_stop() { reap -KILL "$viewer_pid"; }

private_session

# expect_exit_1 TAG: waits for the viewer to end and checks how it did.
expect_exit_1() {
  local t status
  for ((t = 0; t < 100; t++)); do
    alive "$viewer_pid" || break
    sleep 0.1
  done
  alive "$viewer_pid" && fail "$1: the viewer still runs 10 s after its display went"
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=
  [ "$status" -eq 1 ] || fail "$1: the viewer ended with status $status, not 1$( ((status > 128)) &&
    echo " (signal $((status - 128)))")"
  log "$1: exit status 1"
}

# A display number with no server: the first free one after ours.
start_xvfb 300
live=${DISPLAY#:}
dead=$((live + 1))
while [ -e "/tmp/.X$dead-lock" ] || [ -e "/tmp/.X11-unix/X$dead" ]; do dead=$((dead + 1)); done
unset QT_QPA_PLATFORM XDG_SESSION_TYPE

# DISPLAY, WAYLAND_DISPLAY ("-" unset, "live" our Xvfb, "dead" the number with
# no server, a relative Wayland name in our runtime folder, where none
# listens), XDG_SESSION_TYPE, and what the viewer says ("starts" for its window)
cases=(
  "dead  -              -        cannot open display :dead"
  "-     nonexistent    -        cannot open display nonexistent"
  "-     /nonexistent   -        cannot open display /nonexistent"
  "dead  wayland-9      -        cannot open display wayland-9 or :dead"
  "dead  -              wayland  cannot open display wayland-0 or :dead"
  "live  nonexistent    -        starts"
  "live  -              wayland  starts"
)
for c in "${cases[@]}"; do
  read -r x wayland session want <<<"$c"
  tag="DISPLAY=$x WAYLAND_DISPLAY=$wayland XDG_SESSION_TYPE=$session"
  unset_vars=() vars=()
  case $x in
    -) unset_vars+=(-u DISPLAY) ;;
    live) vars+=(DISPLAY=":$live") ;;
    dead) vars+=(DISPLAY=":$dead") ;;
  esac
  if [ "$wayland" = - ]; then unset_vars+=(-u WAYLAND_DISPLAY); else vars+=(WAYLAND_DISPLAY="$wayland"); fi
  [ "$session" = - ] || vars+=(XDG_SESSION_TYPE="$session")
  start_viewer "named-${x}-${wayland//\//}-$session" "$src/examples/demo.cg" "${unset_vars[@]}" "${vars[@]}"
  if [ "$want" = starts ]; then
    wait_window_named "vavaVA - $src/examples/demo.cg" 100 "$viewer_pid" >/dev/null ||
      fail "$tag: no viewer window; $(viewer_state)"
    reap -KILL "$viewer_pid"
    viewer_pid=
    log "$tag: starts"
    continue
  fi
  expect_exit_1 "$tag"
  said=$(cat "$viewer_log")
  [ "$said" = "vavava: ${want//:dead/:$dead}" ] || fail "$tag: the viewer said: $said"
  log "$tag: $said"
done

# The X server ends while the viewer runs.
start_viewer server "$src/examples/demo.cg"
wait_window_named "vavaVA - $src/examples/demo.cg" 100 "$viewer_pid" >/dev/null ||
  fail "no viewer window"
reap "$xvfb_pid"
xvfb_pid=
expect_exit_1 "X server ended"

# Its window is killed, as xkill does: the client's connection is closed.
start_xvfb 300
start_viewer windowkill "$src/examples/demo.cg"
window=$(wait_window_named "vavaVA - $src/examples/demo.cg" 100 "$viewer_pid") ||
  fail "no viewer window"
xdotool windowkill "$window"
expect_exit_1 "window killed"
log "passed"
