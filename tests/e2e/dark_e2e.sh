#!/usr/bin/env bash
# dark_e2e.sh VIEWER TOOLS SOURCE_DIR
#
# With Qt's GTK theme kept out, the viewer follows the desktop's dark
# preference itself: GNOME's color-scheme in the user's dconf database (a
# file this test writes, read without the settings daemon), and the GTK theme
# of XFCE's X settings (which e2e_settings publishes, as a settings manager
# does). A theme the user names in QT_QPA_PLATFORMTHEME still decides. Each
# case photographs the window's client area beside the picture, in the form's
# colour (clWindow, which like clBtnFace is the palette's).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

xsettings_pid=
e2e_begin dark_e2e vavava-dark "VIEWER TOOLS SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}

e2e_stop() {
  reap -KILL "$viewer_pid"
  reap "$xsettings_pid"
}

private_session
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
  GNOME_DESKTOP_SESSION_ID XDG_SESSION_TYPE WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
start_xvfb 1700
demo="$src/examples/demo.cg"
database="$XDG_CONFIG_HOME/dconf/user"
mkdir -p "$(dirname "$database")"
declare -A palette=([dark]="36,36,36" [light]="255,255,255")

# XDG_CURRENT_DESKTOP, GNOME's color-scheme, the X settings' theme name,
# QT_QPA_PLATFORMTHEME ("-" for none of each), and the palette
cases=(
  "GNOME         prefer-dark  -             -      dark"
  "ubuntu:GNOME  prefer-dark  -             -      dark"
  "GNOME         default      -             -      light"
  "GNOME         -            -             -      light"
  "GNOME         prefer-dark  Adwaita       -      dark"
  "GNOME         default      Adwaita-dark  -      light"
  "XFCE          -            Adwaita-dark  -      dark"
  "XFCE          -            Greybird      -      light"
  "XFCE          prefer-dark  Greybird      -      light"
  "XFCE          prefer-dark  -             -      light"
  "GNOME         prefer-dark  -             gnome  light"
  "KDE           prefer-dark  -             -      light"
  "-             prefer-dark  -             -      light"
)

settings_run=0
for c in "${cases[@]}"; do
  read -r desktop scheme theme platform_theme want <<<"$c"
  tag="desktop=$desktop color-scheme=$scheme theme=$theme QT_QPA_PLATFORMTHEME=$platform_theme"
  rm -f "$database"
  [ "$scheme" = - ] ||
    "$tools/e2e_settings" dconf "$database" /org/gnome/desktop/interface/color-scheme "$scheme"
  if [ "$theme" != - ]; then
    # A file of each case's own, so that one case's "ready" is never read
    # for the next.
    said="$work/xsettings-$((++settings_run)).out"
    : >"$said"
    "$tools/e2e_settings" xsettings "$theme" >"$said" 2>&1 &
    xsettings_pid=$!
    for ((t = 0; t < 100; t++)); do
      [ "$(cat "$said")" = ready ] && break
      alive "$xsettings_pid" || break
      sleep 0.1
    done
    [ "$(cat "$said")" = ready ] ||
      fail "e2e_settings did not publish the X settings ($tag): $(alive "$xsettings_pid" && echo running || echo ended), said: $(cat "$said")"
  fi
  vars=()
  [ "$desktop" = - ] || vars+=(XDG_CURRENT_DESKTOP="$desktop")
  [ "$platform_theme" = - ] || vars+=(QT_QPA_PLATFORMTHEME="$platform_theme")
  start_viewer "${desktop//:/-}-$scheme-$theme-$platform_theme" "$demo" "${vars[@]}"
  window=$(wait_window_named "vavaVA - $demo" 100 "$viewer_pid") ||
    fail "no viewer window within 10 s ($tag); $(viewer_state)"
  # The client area's bottom right corner, below and beside the picture.
  geometry=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
  w=$(awk '/Width:/ {print $NF}' <<<"$geometry")
  h=$(awk '/Height:/ {print $NF}' <<<"$geometry")
  shot="$work/shot-${#tag}-$RANDOM.png"
  colour=
  for ((t = 0; t < 50; t++)); do
    import -window root "$shot"
    colour=$(convert "$shot" -crop "1x1+$((x + w - 4))+$((y + h - 4))" \
      -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:)
    [ "$colour" = "${palette[$want]}" ] && break
    sleep 0.1
  done
  [ "$colour" = "${palette[$want]}" ] || fail "$tag: the form is $colour, not $want (${palette[$want]}); see $shot"
  log "$tag: $want"
  reap -KILL "$viewer_pid"
  viewer_pid=
  reap "$xsettings_pid"
  xsettings_pid=
done
log "passed"
