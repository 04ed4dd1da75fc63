#!/usr/bin/env bash
# What the folder watch costs the Windows viewer under Wine and Xvfb while
# another program writes another file of the pair's folder, as run.sh
# measures it on Linux: the viewer's CPU time over the same spell
#
#   idle     nothing written
#   log      a file of the folder appended to 1000 times a second
#   flat     the same file appended to as fast as one process goes
#
# and for each its ratio to idle (the goal: within 1.05), with the viewer's
# wake-ups, and beside it what the same spell cost wineserver. Wine builds
# ReadDirectoryChangesW on inotify in wineserver, which hears of every write
# in the folder whatever the viewer does: that part is Wine's. The viewer's
# part is what its own process spends, the scheduler's count from
# /proc/PID/task/*/schedstat in nanoseconds (under Wine the Windows program
# is that Linux process), read as the spell goes.
#
#   bench/watch/windows.sh
#   SECONDS_EACH=5   the length of each spell
#   RUNS=3           rounds of the three
#   EXES="..."       the viewers (default each build-windows-*/app/vavava.exe)
#   APPEND=...       the appender (default build-bench/bench/watch_append)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ -n "${EXES:-}" ]; then
  read -ra exes <<<"$EXES"
else
  exes=()
  for exe in "$root"/build-windows-*/app/vavava.exe; do
    [ -f "$exe" ] && exes+=("$exe")
  done
fi
append=${APPEND:-$root/build-bench/bench/watch_append}
spell=${SECONDS_EACH:-5}
runs=${RUNS:-3}
if [ ${#exes[@]} -eq 0 ]; then
  echo "watch-windows: no vavava.exe; build it with scripts/windows" >&2
  exit 1
fi
for tool in "${exes[@]}" "$append"; do
  if [ ! -x "$tool" ] && [ ! -f "$tool" ]; then
    echo "watch-windows: no $tool; build it with scripts/windows and scripts/bench" >&2
    exit 1
  fi
done
append=$(realpath "$append")

# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/e2e_lib.sh
source "$root/tests/e2e/e2e_lib.sh"
e2e_begin watch-windows vavava-watch-windows ""
e2e_stop() {
  reap -KILL "$viewer_pid"
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  # The prefix is large and tells nothing: only the rest is kept on a miss.
  rm -rf "$WINEPREFIX"
}

start_xvfb 720
private_session
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDLLOVERRIDES=winemenubuilder.exe=d WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true
wineserver -w
# wineserver stays for the whole run, so that its CPU time can be read; it
# runs in a folder named after the prefix's device and inode.
wineserver -p >"$work/wineserver.log" 2>&1
prefix_id="server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
server_pid=
for pid in $(pgrep -x wineserver64 || true; pgrep -x wineserver || true); do
  if [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null || true)")" = "$prefix_id" ]; then
    server_pid=$pid
  fi
done
[ -n "$server_pid" ] || fail "cannot find this prefix's wineserver ($prefix_id)"

cp "$root/examples/demo.cg" "$work/pic.cg"
cp "$root/examples/demo.cl" "$work/pic.cl"

# CPU nanoseconds of every thread of a process so far, and its context
# switches, a line a thread.
threads() { # PID
  local task run v n switches
  for task in /proc/"$1"/task/*; do
    read -r run _ 2>/dev/null <"$task/schedstat" || continue
    switches=0
    while read -r v n; do
      case $v in voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) switches=$((switches + n)) ;; esac
    done 2>/dev/null <"$task/status" || continue
    echo "${task##*/} $run $switches"
  done
}

# spell KIND: what one spell cost the viewer and wineserver, as
# "ns switches server_ns". Wine's thread pool ends idle threads, and with
# them their counts: each thread is read every 50 ms, and what it spent
# from its first reading (or from its start, when it began in the spell) to
# its last is added up, so that a thread that ends loses at most its last
# 50 ms.
spell() {
  local -A first_ns first_sw last_ns last_sw
  local tid run sw pid total_ns=0 total_sw=0 server_before server_after
  while read -r tid run sw; do
    first_ns[$tid]=$run first_sw[$tid]=$sw last_ns[$tid]=$run last_sw[$tid]=$sw
  done < <(threads "$viewer_pid")
  read -r server_before < <(threads "$server_pid" | awk '{n += $2} END {printf "%.0f\n", n}')
  case $1 in
  idle) sleep "$spell" & ;;
  log) "$append" "$work/other.log" 1000 "$spell" >/dev/null & ;;
  flat) "$append" "$work/other.log" 0 "$spell" >/dev/null & ;;
  esac
  pid=$!
  while :; do
    while read -r tid run sw; do
      [ -n "${first_ns[$tid]+x}" ] || first_ns[$tid]=0 first_sw[$tid]=0
      last_ns[$tid]=$run last_sw[$tid]=$sw
    done < <(threads "$viewer_pid")
    alive "$pid" || break
    sleep 0.05
  done
  wait "$pid"
  read -r server_after < <(threads "$server_pid" | awk '{n += $2} END {printf "%.0f\n", n}')
  for tid in "${!first_ns[@]}"; do
    total_ns=$((total_ns + last_ns[$tid] - first_ns[$tid]))
    total_sw=$((total_sw + last_sw[$tid] - first_sw[$tid]))
  done
  echo "$total_ns $total_sw $((server_after - server_before))"
}

status=0
for exe in "${exes[@]}"; do
  : >"$work/other.log"
  name=$(winepath -w "$work/pic.cg")
  viewer_log=$work/viewer.log
  (cd "$work" && exec wine "$exe" "$name") >"$viewer_log" 2>&1 &
  viewer_pid=$!
  window=$(wait_window_named "vavaVA - $name" 300 "$viewer_pid") ||
    fail "no window for the pair from $exe; $(viewer_state)"
  # The program behind the window: wine starts a 64-bit one from its 32-bit
  # loader as a process of its own.
  launcher_pid=$viewer_pid
  viewer_pid=$(xdotool getwindowpid "$window")
  sleep 1

  declare -A ns switches server
  for kind in idle log flat; do ns[$kind]=0 switches[$kind]=0 server[$kind]=0; done
  for ((run = 1; run <= runs; run++)); do
    for kind in idle log flat; do
      read -r n s w <<<"$(spell "$kind")"
      ns[$kind]=$((ns[$kind] + n)) switches[$kind]=$((switches[$kind] + s)) server[$kind]=$((server[$kind] + w))
      : >"$work/other.log"
    done
  done
  alive "$viewer_pid" || fail "the viewer ended during the spells; $(viewer_state)"
  kill -KILL "$viewer_pid"
  viewer_pid=$launcher_pid
  reap "$viewer_pid"
  viewer_pid=

  echo "watch-windows: ${exe#"$root"/}, CPU time over $runs spells of ${spell} s each, another file of its folder written"
  for kind in idle log flat; do
    awk -v kind="$kind" -v ns="${ns[$kind]}" -v idle="${ns[idle]}" -v sw="${switches[$kind]}" \
      -v server="${server[$kind]}" -v runs="$runs" -v spell="$spell" 'BEGIN {
      printf "  %-5s viewer %8.3f ms, %7.1f wake-ups; wineserver %8.3f ms (per spell)", kind, ns / runs / 1e6, sw / runs, server / runs / 1e6
      if (kind != "idle") {
        if (idle > 0) printf "; %.2fx idle", ns / idle
        printf "; %+.3f ms against idle (%.4f %% of a core)", (ns - idle) / runs / 1e6, (ns - idle) / (runs * spell * 1e7)
        printf (ns <= 1.05 * idle ? "; goal met" : "; goal missed")
      }
      printf "\n"
    }'
    if [ "$kind" != idle ] && ! awk -v n="${ns[$kind]}" -v i="${ns[idle]}" 'BEGIN {exit !(n <= 1.05 * i)}'; then
      status=1
    fi
  done
done
exit $status
