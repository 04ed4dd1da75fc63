#!/usr/bin/env bash
# The stepping keys in the real viewer under Xvfb:
#
#   held    200 presses of Right sent as fast as a held key repeats them
#           (about 1.1 s), from p00000 in a folder of 10,000 pairs: how long
#           after the last one p00200 is shown, and how long after Ctrl+Q,
#           pressed then, the viewer has ended
#   quit    the same presses with Ctrl+Q right after them: how long after it
#           the viewer has ended
#   lonely  one press of Right from a pair past 100,000 pixel files that have
#           no colour file to the pair after them: how long until it is shown
#
#   bench/step/run.sh
#   RUNS=5          rounds, each of both
#   VIEWER=...      the viewer (default build-bench/app/vavava)
#   STEP_BENCH=...  the step_bench that makes the folders (default
#                   build-bench/bench/step_bench)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${RUNS:-5}
viewer=${VIEWER:-$root/build-bench/app/vavava}
step_bench=${STEP_BENCH:-$root/build-bench/bench/step_bench}
for tool in "$viewer" "$step_bench"; do
  if [ ! -x "$tool" ]; then
    echo "step: no $tool; build it with scripts/bench" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
  for pid in $viewer_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

display=
for n in $(seq 90 199); do
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then display=":$n"; break; fi
    sleep 0.05
  done
  [ -n "$display" ] && kill -0 "$xvfb_pid" 2>/dev/null && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid='' display=''
done
[ -n "$display" ] || { echo "step: could not start Xvfb" >&2; exit 1; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb HOME=$tmp/home
mkdir -p "$HOME"

echo "step: making the folders in $tmp"
"$step_bench" --make-folders "$tmp"
# Long enough ago that the viewer may keep its listings.
touch -d '1 hour ago' "$tmp/pairs10000" "$tmp/lonely"

now() { date +%s.%N; }
elapsed_ms() { echo "($2 - $1) * 1000" | bc -l | xargs printf '%.0f'; }

# Starts the viewer on PATH; find_window then prints its window once the
# caption names it.
start() {
  "$viewer" "$1" >"$tmp/viewer.log" 2>&1 &
  viewer_pid=$!
}

find_window() {
  local t id
  for ((t = 0; t < 200; t++)); do
    id=$(xdotool search --onlyvisible --name "^vavaVA - $1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      xdotool windowfocus --sync "$id"
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  echo "step: no window for $1" >&2
  exit 1
}

# Prints the time once window WIN is captioned for PATH (within 60 s).
wait_caption() {
  local t
  for ((t = 0; t < 12000; t++)); do
    if [ "$(xdotool getwindowname "$1" 2>/dev/null || true)" = "vavaVA - $2" ]; then
      now
      return 0
    fi
    sleep 0.005
  done
  echo "step: the caption never became $2" >&2
  exit 1
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

held=() quit=() quit_at_once=() lonely=() loads=()
for ((run = 1; run <= runs; run++)); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  start "$tmp/pairs10000/p00000.cg"
  win=$(find_window "$tmp/pairs10000/p00000.cg")
  xdotool key --delay 5 --repeat 200 Right
  sent=$(now)
  shown=$(wait_caption "$win" "$tmp/pairs10000/p00200.cg")
  held+=("$(elapsed_ms "$sent" "$shown")")
  asked=$(now)
  xdotool key ctrl+q
  wait "$viewer_pid" || true
  viewer_pid=
  quit+=("$(elapsed_ms "$asked" "$(now)")")

  start "$tmp/pairs10000/p00000.cg"
  find_window "$tmp/pairs10000/p00000.cg" >/dev/null
  xdotool key --delay 5 --repeat 200 Right
  asked=$(now)
  xdotool key ctrl+q
  wait "$viewer_pid" || true
  viewer_pid=
  quit_at_once+=("$(elapsed_ms "$asked" "$(now)")")

  start "$tmp/lonely/a.cg"
  win=$(find_window "$tmp/lonely/a.cg")
  pressed=$(now)
  xdotool key Right
  shown=$(wait_caption "$win" "$tmp/lonely/z.cg")
  lonely+=("$(elapsed_ms "$pressed" "$shown")")
  xdotool key ctrl+q
  wait "$viewer_pid" || true
  viewer_pid=
  echo "step: run $run: held settled ${held[-1]} ms after the last repeat, ended ${quit[-1]} ms" \
    "after Ctrl+Q, ${quit_at_once[-1]} ms when right after the repeats; past 100,000 names" \
    "${lonely[-1]} ms (load ${loads[-1]})"
done
echo "step: medians of $runs runs (load average $(printf '%s\n' "${loads[@]}" | median)):"
echo "  held key, 200 repeats, 10,000 pairs: shown $(printf '%s\n' "${held[@]}" | median) ms" \
  "after the last repeat; ended $(printf '%s\n' "${quit[@]}" | median) ms after Ctrl+Q"
echo "  the same with Ctrl+Q right after the repeats: ended $(printf '%s\n' "${quit_at_once[@]}" |
  median) ms after it"
echo "  one Right past 100,000 pixel files without colours: $(printf '%s\n' "${lonely[@]}" | median) ms"
