#!/usr/bin/env bash
# What the file watch costs the real viewer under Xvfb while another file of
# the pair's folder is written: the viewer's CPU time over the same spell
#
#   idle     nothing written
#   log      a file of the folder appended to 1000 times a second
#   flat     the same file appended to as fast as one process goes
#
# and for each its ratio to idle (the goal: within 1.05), with the viewer's
# wake-ups (context switches of all its threads). CPU time is the scheduler's
# own count in /proc/PID/task/*/schedstat, in nanoseconds. A mount or unmount
# anywhere on the machine wakes the viewer once (the watch follows the mount
# table), so a busy machine adds a wake-up now and then to any spell.
#
#   bench/watch/run.sh
#   SECONDS_EACH=5   the length of each spell
#   RUNS=3           rounds of the three
#   VIEWER=...       the viewer (default build-bench/app/vavava)
#   APPEND=...       the appender (default build-bench/bench/watch_append)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
viewer=${VIEWER:-$root/build-bench/app/vavava}
append=${APPEND:-$root/build-bench/bench/watch_append}
spell=${SECONDS_EACH:-5}
runs=${RUNS:-3}
for tool in "$viewer" "$append"; do
  if [ ! -x "$tool" ]; then
    echo "watch: no $tool; build it with scripts/bench" >&2
    exit 1
  fi
done
# The viewer runs in a scratch folder.
viewer=$(realpath "$viewer") append=$(realpath "$append")

# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/e2e_lib.sh
source "$root/tests/e2e/e2e_lib.sh"
e2e_begin watch vavava-watch-bench ""
e2e_stop() { reap -KILL "$viewer_pid"; }

start_xvfb 700
private_session

cp "$root/examples/demo.cg" "$work/pic.cg"
cp "$root/examples/demo.cl" "$work/pic.cl"
: >"$work/other.log"
start_viewer pic "$work/pic.cg"
win=$(wait_window_named "vavaVA - $work/pic.cg" 100 "$viewer_pid") ||
  fail "no window for the pair; $(viewer_state)"
# GALLERY=1: the gallery of the folder is shown instead, which watches the
# folder's names as well.
shown=""
if [ "${GALLERY:-0}" = 1 ]; then
  shown=" (the gallery)"
  xdotool windowfocus --sync "$win" key Return || fail "no key for the gallery"
  for ((t = 0; t < 50; t++)); do
    client_geometry "$win" && [ "$WIDTH" -ge 744 ] && break
    sleep 0.1
  done
  [ "$WIDTH" -ge 744 ] || fail "the gallery did not open; $(viewer_state)"
fi
sleep 1

# The viewer's CPU nanoseconds and context switches so far, all threads.
usage() {
  local ns=0 switches=0 task run v n
  for task in /proc/"$viewer_pid"/task/*; do
    read -r run _ <"$task/schedstat"
    ns=$((ns + run))
    while read -r v n; do
      case $v in voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) switches=$((switches + n)) ;; esac
    done <"$task/status"
  done
  echo "$ns $switches"
}

# spell KIND: what one spell cost, as "ns switches".
spell() {
  local before after
  read -ra before <<<"$(usage)"
  case $1 in
  idle) sleep "$spell" ;;
  log) "$append" "$work/other.log" 1000 "$spell" >/dev/null ;;
  flat) "$append" "$work/other.log" 0 "$spell" >/dev/null ;;
  esac
  read -ra after <<<"$(usage)"
  echo "$((after[0] - before[0])) $((after[1] - before[1]))"
}

declare -A ns switches
for kind in idle log flat; do ns[$kind]=0 switches[$kind]=0; done
for ((run = 1; run <= runs; run++)); do
  for kind in idle log flat; do
    read -r n s <<<"$(spell "$kind")"
    ns[$kind]=$((ns[$kind] + n)) switches[$kind]=$((switches[$kind] + s))
    : >"$work/other.log"
  done
done
alive "$viewer_pid" || fail "the viewer ended during the spells; $(viewer_state)"

echo "watch$shown: the viewer's CPU time over $runs spells of ${spell} s each, another file of its folder written"
for kind in idle log flat; do
  awk -v kind="$kind" -v ns="${ns[$kind]}" -v idle="${ns[idle]}" -v sw="${switches[$kind]}" \
    -v runs="$runs" -v spell="$spell" 'BEGIN {
    printf "  %-5s %9.3f ms CPU per spell, %7.1f wake-ups per spell", kind, ns / runs / 1e6, sw / runs
    if (kind != "idle") {
      if (idle > 0) printf ", %.2fx idle", ns / idle
      printf ", %+.3f ms per spell against idle (%.4f %% of a core)", (ns - idle) / runs / 1e6, (ns - idle) / (runs * spell * 1e7)
      printf (ns <= 1.05 * idle ? "; goal met" : "; goal missed")
    }
    printf "\n"
  }'
done
