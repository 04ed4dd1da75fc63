#!/usr/bin/env bash
# no_writes_e2e.sh VIEWER TOOLS_DIR SOURCE_DIR
#
# Runs the real viewer under strace on a virtual X server of its own, the way
# a user would use it: started on a pair, the Open dialog cancelled, a name
# that forms no pair and then another pair typed into the dialog, the window
# resized, Ctrl+Q. It does so with the runtime folder and the session bus
# address each set to a real one or unset. The trace must show no file opened
# for writing or created, no folder made, nothing renamed, removed, linked or
# truncated, and no process started; threads are fine. Two more runs give no
# address but a runtime folder that holds a bus socket, where libdbus looks
# next: the user's own, which the viewer must connect to, and another user's,
# which libdbus passes over, so that the viewer must start none. Fontconfig's caches
# are the one place it may write; the X server is only connected to.
#
# On failure the scratch folder, traces included, is kept and its path printed.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

bus_pids=()
strace_pid=
trace=
trace_runtime=
e2e_begin no_writes_e2e vavava-nowrite "VIEWER TOOLS_DIR SOURCE_DIR" "$@"
viewer=${e2e_args[0]} tools=${e2e_args[1]} src=${e2e_args[2]}

# Prints the processes still traced by our strace: the viewer and whatever
# it started. Each one has a trace file named after it.
tracees() {
  local file pid
  [ -n "$strace_pid" ] && [ -n "$trace" ] || return 0
  for file in "$trace"/t.*; do
    pid=${file##*.}
    [[ $pid =~ ^[0-9]+$ ]] || continue
    [ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)" = "$strace_pid" ] && echo "$pid"
  done
  return 0
}

# Ends the viewer and all it started, then strace, which ends with them.
stop_trace() {
  local pid t
  for pid in $(tracees); do kill -KILL "$pid" 2>/dev/null || true; done
  for ((t = 0; t < 50; t++)); do
    alive "$strace_pid" || break
    sleep 0.1
  done
  reap -KILL "$strace_pid"
  strace_pid=
}

e2e_stop() {
  [ -z "$strace_pid" ] || stop_trace
  reap "${bus_pids[@]}"
}

e2e_diagnose() {
  show_file "e2e_find output" "$find_out"
  show_file "viewer output" "$viewer_log" 40
  # What the trace holds so far may tell why.
  if [ -n "$trace" ] && [ -n "$viewer_pid" ]; then
    echo "--- calls that write or start a process so far ($trace):"
    offending_calls "$trace" "$trace_runtime" || true
  fi
}

# --- the X server -----------------------------------------------------------

# Display numbers apart from viewer_e2e's, so that both can run at once.
start_xvfb 700

# --- a session bus of the test's own ------------------------------------------

# Started outside the trace: what it does is not the viewer's doing.
bus_home="$work/bus-home"
mkdir -p "$bus_home"
start_bus() { # SOCKET
  local t
  HOME="$bus_home" dbus-daemon --session --nofork --nopidfile --address="unix:path=$1" \
    >>"$work/bus.log" 2>&1 &
  bus_pids+=($!)
  for ((t = 0; t < 100; t++)); do
    [ -S "$1" ] && return 0
    alive "${bus_pids[-1]}" || fail "dbus-daemon ended: $(cat "$work/bus.log")"
    sleep 0.05
  done
  fail "dbus-daemon made no socket at $1 within 5 s"
}
bus_address="unix:path=$work/session-bus"
start_bus "$work/session-bus"

# Runtime folders with a bus at the place libdbus looks when no address is
# given: one of the user's own, and one whose socket belongs to another user.
runtime_bus="$work/runtime-bus"
mkdir -m 700 "$runtime_bus"
start_bus "$runtime_bus/bus"
runtime_foreign="$work/runtime-foreign"
mkdir -m 700 "$runtime_foreign"
start_bus "$runtime_foreign/bus"
if ! chown nobody "$runtime_foreign/bus" 2>/dev/null; then
  log "cannot give a socket to another user (not root): the case of another user's bus is left out"
  runtime_foreign=
fi

# --- pictures -------------------------------------------------------------------

pics="$work/pics"
mkdir -p "$pics"
demo="$src/examples/demo.cg"
cp "$src/examples/demo.cg" "$pics/other.cg"
cp "$src/examples/demo.cl" "$pics/other.cl"
head -c 100 "$src/examples/demo.cg" >"$pics/broken.cg"
cp "$src/examples/demo.cl" "$pics/broken.cl"
expected="$work/expected.ppm"
render_expected "$demo" "$expected"

# --- the viewer's environment ---------------------------------------------------

home="$work/home"
tmp="$work/tmp"
runtime="$work/runtime"
mkdir -p "$home" "$tmp" "$runtime"
chmod 700 "$runtime"
export HOME="$home" TMPDIR="$tmp" QT_QPA_PLATFORM=xcb
# Caches and settings default to the home folder, whose writes the trace sees.
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XAUTHORITY AT_SPI_BUS_ADDRESS
plain_qt

# What the trace watches: every call that writes below a path or starts a
# process, and connections, which write nothing; the rest are left out of the
# trace so that it stays fast.
traced=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat
traced+=,link,linkat,symlink,symlinkat,truncate,ftruncate,rmdir,mknod,mknodat
traced+=,chmod,fchmodat,chown,lchown,fchownat,utime,utimes,utimensat,futimesat
traced+=,setxattr,lsetxattr,removexattr,lremovexattr,bind,connect
traced+=,execve,execveat,fork,vfork,clone,clone3

# Replaces whatever the dialog's name field holds with $1 and accepts it.
type_name() {
  xdotool key ctrl+a
  xdotool type --delay 5 -- "$1"
  xdotool key Return
}

# --- the trace's verdict ----------------------------------------------------------

# Prints every traced call in folder $1 that writes, makes or removes a path
# or starts a process, each after the file (one per thread) it is in. $2 is
# the runtime folder, or empty.
offending_calls() { # TRACE_DIR RUNTIME
  awk -v home="$HOME" -v runtime="$2" -v viewer="$viewer" -v main="$1/t.$viewer_pid" '
    function below(p, folder) { return p == folder || index(p, folder "/") == 1 }
    # Fontconfig keeps its caches there, and may refresh them.
    function fontconfig_cache(p) {
      if (p ~ /(^|\/)\.\.(\/|$)/) return 0
      return below(p, "/var/cache/fontconfig") || below(p, home "/.cache/fontconfig") ||
             below(p, home "/.fontconfig")
    }
    # Every path the call names, made absolute against its folder argument.
    function paths(line, out,   n, rest, before, p) {
      n = 0
      rest = line
      while (match(rest, /"([^"\\]|\\.)*"/)) {
        before = substr(rest, 1, RSTART - 1)
        p = substr(rest, RSTART + 1, RLENGTH - 2)
        rest = substr(rest, RSTART + RLENGTH)
        if (p !~ /^\// && match(before, /<[^>]*>, $/))
          p = substr(before, RSTART + 1, RLENGTH - 4) "/" p
        out[++n] = p
      }
      # A call on an open file names it by its descriptor.
      if (n == 0 && match(line, /^[a-z0-9_]+\([0-9]+<[^>]*>/)) {
        p = substr(line, RSTART, RLENGTH - 1)
        sub(/^[^<]*</, "", p)
        out[++n] = p
      }
      return n
    }
    # What is written to /dev/null is gone, and nothing can ever be made
    # below it, where the viewer points the settings Qt would store.
    function dead_end(p) { return p == "/dev/null" || (p ~ /^\/dev\/null\// && p !~ /(^|\/)\.\.(\/|$)/) }
    function all_allowed(line,   n, i, ps) {
      n = paths(line, ps)
      if (n == 0) return 0
      for (i = 1; i <= n; i++)
        if (!fontconfig_cache(ps[i]) && !dead_end(ps[i])) return 0
      return 1
    }
    function report(line) { print FILENAME ": " line; bad++ }
    FNR == 1 { pending = "" }
    /^(\+\+\+|---) / { next }
    # A call split by a signal: join its halves.
    / <unfinished \.\.\.>$/ { pending = substr($0, 1, length($0) - 17); next }
    /^<\.\.\. [a-z0-9_]+ resumed>/ { sub(/^<\.\.\. [a-z0-9_]+ resumed>/, ""); $0 = pending $0; pending = "" }
    {
      call = $0
      sub(/\(.*/, "", call)
    }
    call ~ /^(open|openat|openat2)$/ {
      # The flags follow the path.
      flags = $0
      if (match(flags, /"([^"\\]|\\.)*"/)) flags = substr(flags, RSTART + RLENGTH)
      if (flags ~ /O_(WRONLY|RDWR|CREAT|TRUNC)/ && !all_allowed($0)) report($0)
      next
    }
    call ~ /^(mkdir|mkdirat)$/ {
      # Qt makes sure the runtime folder it was given is there: it is.
      n = paths($0, ps)
      if (runtime != "" && n == 1 && ps[1] == runtime && $0 ~ /= -1 EEXIST /) next
      if (!all_allowed($0)) report($0)
      next
    }
    call ~ /^(creat|rename|renameat|renameat2|unlink|unlinkat|link|linkat|symlink|symlinkat|truncate|rmdir|mknod|mknodat|chmod|fchmodat|chown|lchown|fchownat|utime|utimes|utimensat|futimesat|setxattr|lsetxattr|removexattr|lremovexattr)$/ {
      if (!all_allowed($0)) report($0)
      next
    }
    call == "ftruncate" {
      # Shared memory has no path; a file has.
      if (paths($0, ps) == 1 && ps[1] ~ /^\// && ps[1] !~ /^\/memfd:/ && !fontconfig_cache(ps[1])) report($0)
      next
    }
    call == "bind" {
      # A socket with a name in the file system is a file; an abstract one is not.
      if ($0 ~ /sun_path="/) report($0)
      next
    }
    call ~ /^(execve|execveat)$/ {
      # The one execve that starts the viewer itself.
      if (FILENAME == main && FNR == 1 && index($0, "execve(\"" viewer "\",") == 1 && $0 ~ /= 0$/) next
      report($0)
      next
    }
    call ~ /^(fork|vfork)$/ { report($0); next }
    call ~ /^(clone|clone3)$/ {
      if ($0 !~ /CLONE_THREAD/) report($0)
      next
    }
    END { exit bad > 0 }
  ' "$1"/t.*
}

# --- the runs -----------------------------------------------------------------------

# BUS_SOCKET, when given, is the socket of the session bus the viewer must
# connect to.
run_case() { # TAG RUNTIME|unset BUS|unset [BUS_SOCKET]
  local tag=$1 rt=$2 bus=$3 bus_socket=${4:-} status win pic_caption left t pid
  trace="$work/trace-$tag"
  trace_runtime=$([ "$rt" = unset ] || echo "$rt")
  local -a env_args=(-u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS)
  mkdir -p "$trace"
  [ "$rt" = unset ] || env_args+=(XDG_RUNTIME_DIR="$rt")
  [ "$bus" = unset ] || env_args+=(DBUS_SESSION_BUS_ADDRESS="$bus")
  viewer_log="$work/viewer-$tag.log"
  # -ff: one file per thread, so no call is split between threads' lines.
  (cd "$work" && exec env "${env_args[@]}" strace -f -ff --seccomp-bpf -qq -y -s 4096 \
    -o "$trace/t" -e trace="$traced" "$viewer" "$demo") >"$viewer_log" 2>&1 &
  strace_pid=$!

  win=$(wait_window_named "vavaVA - $demo" 150 "$strace_pid") ||
    fail "no viewer window within 15 s ($tag); $(alive "$strace_pid" && echo "it runs" || echo "it has exited")"
  viewer_pid=$(pgrep -P "$strace_pid" | head -n 1) || fail "no viewer process under strace ($tag)"
  expect_picture "$win" "$tag-start"

  use_dialog "$win" "Escape ($tag)" xdotool key Escape
  wait_caption "$win" "vavaVA - $demo" 50

  use_dialog "$win" "a name with no pair ($tag)" type_name "$pics/broken.cg"
  wait_caption "$win" "vavaVA" 50

  pic_caption="vavaVA - $pics/other.cg"
  use_dialog "$win" "a pair's name ($tag)" type_name "$pics/other.cg"
  wait_caption "$win" "$pic_caption" 50
  expect_picture "$win" "$tag-other"

  xdotool windowsize "$win" 400 300
  for ((t = 0; t < 50; t++)); do
    window_geometry "$win" && [ "$WIDTH" = 400 ] && [ "$HEIGHT" = 300 ] && break
    sleep 0.1
  done
  if [ "$WIDTH" != 400 ] || [ "$HEIGHT" != 300 ]; then
    fail "window $win is ${WIDTH}x$HEIGHT, not 400x300, after a resize ($tag)"
  fi
  expect_picture "$win" "$tag-resized"

  press_ctrl_q "$win" 100 "$tag"
  # A process the viewer started may outlive it; strace waits for it.
  left=$(tracees)
  [ -z "$left" ] || log "still running after the viewer ended ($tag): $(ps -o pid=,args= -p "${left//$'\n'/,}" || true)"
  for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
  for ((t = 0; t < 50; t++)); do
    alive "$strace_pid" || break
    sleep 0.1
  done
  alive "$strace_pid" && fail "strace did not end within 5 s of the viewer ($tag)"
  status=0
  wait "$strace_pid" || status=$?
  strace_pid=

  local bad
  if ! bad=$(offending_calls "$trace" "$trace_runtime"); then
    trace= # listed here already
    fail "the viewer wrote, made or removed files or started a process ($tag):
$bad"
  fi
  [ -z "$left" ] || fail "processes outlived the viewer ($tag): $left"
  [ "$status" -eq 0 ] || fail "the viewer exited with status $status ($tag)"
  # Else the case with a bus would not show what a bus changes.
  if [ -n "$bus_socket" ] && ! grep -qsF "sun_path=\"$bus_socket\"}" "$trace"/t.*; then
    fail "the viewer never connected to the session bus at $bus_socket ($tag)"
  fi
  nothing_below "files appeared although the trace shows no write ($tag)" "$home" "$tmp" "$runtime" \
    "$runtime_bus" ${runtime_foreign:+"$runtime_foreign"} -- "$runtime_bus/bus" "$runtime_foreign/bus"
  log "$tag: $(cat "$trace"/t.* | wc -l) calls traced in $(find "$trace" -name 't.*' | wc -l) threads, none writes"
  viewer_pid=
  trace=
}

for rt in "$runtime" unset; do
  for bus in "$bus_address" unset; do
    run_case "runtime-$([ "$rt" = unset ] && echo unset || echo set)-bus-$([ "$bus" = unset ] && echo unset || echo set)" \
      "$rt" "$bus" "$([ "$bus" = unset ] || echo "$work/session-bus")"
  done
done
run_case runtime-own-bus-unset "$runtime_bus" unset "$runtime_bus/bus"
[ -z "$runtime_foreign" ] || run_case runtime-foreign-bus-unset "$runtime_foreign" unset
log "passed"
