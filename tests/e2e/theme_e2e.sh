#!/usr/bin/env bash
# theme_e2e.sh VIEWER SOURCE_DIR THEME_PLUGIN
#
# On GTK desktops Qt loads its GTK platform theme plugin (THEME_PLUGIN, the
# file Debian's qt6-gtk-platformtheme installs), and GTK with it. The viewer
# keeps it out unless the user names it in QT_QPA_PLATFORMTHEME. Each case
# starts the viewer with a session bus, as on a desktop, waits for its window
# and reads from /proc which libraries it has mapped. Exits 77 (skipped) when
# the plugin is not installed.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

if [ $# -eq 3 ] && [ ! -e "$3" ]; then
  echo "theme_e2e: SKIP: $3 is not installed (scripts/setup test installs qt6-gtk-platformtheme)"
  exit 77
fi
bus_pid=
e2e_begin theme_e2e vavava-theme "VIEWER SOURCE_DIR THEME_PLUGIN" "$@"
viewer=${e2e_args[0]} src=${e2e_args[1]} plugin=${e2e_args[2]}

e2e_stop() {
  reap -KILL "$viewer_pid"
  reap "$bus_pid"
}

start_xvfb 1300

home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY AT_SPI_BUS_ADDRESS \
  XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
plain_qt

HOME="$work" dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
  >"$work/bus.log" 2>&1 &
bus_pid=$!
for ((t = 0; t < 100; t++)); do
  [ -S "$work/bus" ] && break
  alive "$bus_pid" || fail "dbus-daemon ended: $(cat "$work/bus.log")"
  sleep 0.05
done
[ -S "$work/bus" ] || fail "dbus-daemon made no socket within 5 s"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"

demo="$src/examples/demo.cg"
plugin_name=$(basename "$plugin")

# desktop (XDG_CURRENT_DESKTOP), theme the user names, whether GTK is loaded
cases=(
  "GNOME         -     no"
  "XFCE          -     no"
  "ubuntu:GNOME  -     no"
  "KDE           -     no"
  "GNOME         gtk3  yes"
  "-             gtk3  yes"
)

for c in "${cases[@]}"; do
  read -r desktop theme want <<<"$c"
  tag="desktop=$desktop theme=$theme"
  vars=()
  [ "$desktop" = - ] || vars+=(XDG_CURRENT_DESKTOP="$desktop")
  [ "$theme" = - ] || vars+=(QT_QPA_PLATFORMTHEME="$theme")
  start_viewer "${desktop//:/-}-$theme" "$demo" "${vars[@]}"
  wait_window_named "vavaVA - $demo" 100 "$viewer_pid" >/dev/null ||
    fail "no viewer window within 10 s ($tag); $(viewer_state)"
  maps=$(cat "/proc/$viewer_pid/maps") || fail "cannot read the viewer's maps ($tag)"
  got=no
  grep -qF "/$plugin_name" <<<"$maps" && got=yes
  gtk=$(grep -oE '/[^ ]*libgtk-3\.so[^ ]*' <<<"$maps" | sort -u | head -n 1 || true)
  if [ "$want" = no ] && { [ "$got" = yes ] || [ -n "$gtk" ]; }; then
    fail "the viewer loaded the GTK theme ($tag): ${gtk:-$plugin_name}"
  fi
  [ "$want" = "$got" ] || fail "the viewer did not load $plugin_name that the user named ($tag)"
  log "$tag: GTK theme plugin loaded: $got, $(grep -oE '/[^ ]+\.so[^ ]*' <<<"$maps" | sort -u | wc -l) libraries"
  reap -KILL "$viewer_pid"
  viewer_pid=
done
log "passed"
