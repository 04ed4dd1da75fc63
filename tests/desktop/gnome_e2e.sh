#!/usr/bin/env bash
# End to end: GNOME's thumbnail factory runs our thumbnailer entry inside its
# bubblewrap sandbox, where only the pixel file can be seen, and the
# thumbnail must show the pixels in the loader's grey ramp.
#
#   gnome_e2e.sh CMAKE BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=desktop_lib.sh
source "$here/desktop_lib.sh"

e2e_name=gnome_e2e
find_python "import gi; gi.require_version('GnomeDesktop', '3.0'); from gi.repository import GnomeDesktop" ||
  skip "no python3 with gi and GnomeDesktop 3.0 (python3-gi, gir1.2-gnomedesktop-3.0)"
bwrap=$(command -v bwrap) || skip "no bwrap (bubblewrap)"
command -v update-mime-database >/dev/null || skip "no update-mime-database"
bwrap_error=$("$bwrap" --ro-bind / / true 2>&1) ||
  skip "bwrap cannot make its namespaces here: $bwrap_error"

e2e_begin gnome_e2e vavava-gnome "CMAKE BUILD_DIR" "$@"
install_tree "${e2e_args[@]}"

# The sandbox shows the thumbnailer /usr and little else, so a cgcl installed
# anywhere else is not found in it. The factory finds bwrap on the PATH: ours
# runs the real one with the install shown at a place of its own, first on the
# PATH inside. All else about the sandbox is the factory's.
mkdir "$work/wrapper"
cat >"$work/wrapper/bwrap" <<EOF
#!/bin/sh
exec $(printf %q "$bwrap") --ro-bind $(printf %q "$prefix") /opt/vavava-test \\
  --setenv PATH /opt/vavava-test/bin:/usr/bin:/bin "\$@"
EOF
chmod +x "$work/wrapper/bwrap"
export PATH="$work/wrapper:$PATH"
# The user's settings could turn thumbnailers off; these are the defaults.
export GSETTINGS_BACKEND=memory
# The factory's debug messages carry the thumbnailer's errors.
export G_MESSAGES_DEBUG=GnomeDesktop
# The sandbox's seccomp filter forbids ptrace, which LeakSanitizer needs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

mkdir "$work/pictures"
pair="$work/pictures/a picture"
"$python" "$here/thumbnail_png.py" pair "$pair"
# Outside the sandbox the pair is whole: only the sandbox hides its colours.
cgcl info "$pair.cg" >/dev/null || fail "cgcl info: the pair is not valid"
"$python" "$here/gnome_thumbnail.py" "$pair" || fail "the factory's thumbnail is not right"
# As copied from the system the pictures come from: the sandbox keeps the
# upper-case extension of the name it shows the thumbnailer.
cp "$pair.cg" "$work/pictures/A1.CG"
"$python" "$here/gnome_thumbnail.py" "$pair" "$work/pictures/A1.CG" ||
  fail "the factory's thumbnail of A1.CG is not right"
log "PASS"
