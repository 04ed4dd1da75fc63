# shellcheck shell=bash
# What the desktop thumbnail tests share, sourced after tests/e2e/e2e_lib.sh:
# skipping, a python3 that can run the checks, and the build tree installed
# into the scratch folder as the desktops must find it.

# Exit status 77: CTest reports the test as skipped, with the reason.
# shellcheck disable=SC2154 # e2e_name and work are the script's and e2e_lib.sh's
skip() {
  echo "$e2e_name: skipped: $*" >&2
  exit 77
}

# The checks are imported from the source tree, which they must not write to.
export PYTHONDONTWRITEBYTECODE=1

# Sets python to the first python3 that runs CODE: the one on the PATH may be
# a private build without the system's gi.
find_python() { # CODE
  local candidate
  for candidate in "$(command -v python3 || true)" /usr/bin/python3; do
    if [ -n "$candidate" ] && "$candidate" -c "$1" >/dev/null 2>&1; then
      # shellcheck disable=SC2034 # for the scripts
      python=$candidate
      return 0
    fi
  done
  return 1
}

# Installs the build tree under $work/prefix and makes it what the desktop's
# services see first: its data (MIME type, thumbnailer entry) before the
# system's, its programs first on the PATH, and a new HOME with nothing cached.
# shellcheck disable=SC2154
install_tree() { # CMAKE BUILD_DIR
  prefix=$work/prefix
  "$1" --install "$2" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$work/install.log")"
  [ -f "$prefix/share/thumbnailers/vavava.thumbnailer" ] || fail "the install has no thumbnailer entry"
  update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 ||
    fail "update-mime-database failed: $(cat "$work/mime.log")"
  export XDG_DATA_DIRS="$prefix/share:/usr/share"
  export PATH="$prefix/bin:$PATH"
  export HOME=$work/home
  mkdir -p "$HOME"
  unset XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
}
