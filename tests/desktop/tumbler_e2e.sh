#!/usr/bin/env bash
# End to end: XFCE's thumbnail service makes the thumbnail of a pair through
# our thumbnailer entry, on a session bus of the test's own, and the PNG it
# caches is compared pixel for pixel with the picture.
#
#   tumbler_e2e.sh CMAKE BUILD_DIR
#
# tumbler makes the output file itself, runs the entry's Exec line, then
# reads the file through the descriptor it still holds: a thumbnailer that
# replaced the file gave it nothing to read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$here/desktop_lib.sh"

e2e_name=tumbler_e2e
tumblerd=/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd
[ -x "$tumblerd" ] || skip "no $tumblerd (Debian's tumbler package)"
for tool in dbus-daemon update-mime-database md5sum; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
find_python 'import zlib, gi; from gi.repository import Gio' || skip "no python3 with gi (python3-gi)"

e2e_begin tumbler_e2e vavava-tumbler "CMAKE BUILD_DIR" "$@"
bus_pid=
tumbler_pid=
e2e_stop() { reap "$tumbler_pid" "$bus_pid"; }
e2e_diagnose() {
  show_file "tumblerd output" "$work/tumblerd.log"
  show_file "the request" "$work/queue.log"
}

install_tree "${e2e_args[@]}"

mkdir "$work/pictures"
pair="$work/pictures/a picture"
"$python" "$here/thumbnail_png.py" pair "$pair"
uri=$("$python" -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$pair.cg")

# A bus of our own, and tumblerd on it before anything asks for the name: the
# bus would start one of its own otherwise.
# Our own child, not forked off, so that it is reaped even where init is not.
dbus-daemon --session --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
bus_pid=$!
for ((t = 0; t < 100; t++)); do
  [ -s "$work/bus.address" ] && break
  alive "$bus_pid" || fail "dbus-daemon exited: $(cat "$work/bus.log")"
  sleep 0.05
done
bus_address=$(head -n 1 "$work/bus.address")
[ -n "$bus_address" ] || fail "dbus-daemon gave no address within 5 s"
export DBUS_SESSION_BUS_ADDRESS=$bus_address
"$tumblerd" >"$work/tumblerd.log" 2>&1 &
tumbler_pid=$!
log "tumblerd $tumbler_pid on $bus_address"
"$python" "$here/tumbler_queue.py" "$tumbler_pid" "$uri" image/x-vavava-cg >"$work/queue.log" 2>&1 ||
  fail "tumbler did not finish the request"
cat "$work/queue.log"

thumbnail="$HOME/.cache/thumbnails/normal/$(printf %s "$uri" | md5sum | cut -d' ' -f1).png"
[ -f "$thumbnail" ] || fail "tumbler cached no thumbnail ($thumbnail)"
"$python" "$here/thumbnail_png.py" check "$thumbnail" "$pair" "$uri" ||
  fail "the cached thumbnail is not the picture"
log "PASS"
