#!/usr/bin/env bash
# Time to first frame and peak memory of the viewer against two floors (a bare
# Qt Widgets window and a bare Xlib window) and two small viewers, each run
# under ttff_probe on a private Xvfb, in the desktops users have: none, GNOME,
# XFCE and KDE (XDG_CURRENT_DESKTOP), each with a session bus of the script's
# own, as a desktop session has.
#
#   bench/ttff/run.sh [PAIR.cg]
#   RUNS=15     timed rounds; every contender in every desktop is run once a
#               round, in a rotating order
#   WARMUP=1    untimed rounds first, so font and disk caches are warm for all
#   VIEWER=...  the viewer binary (default build-bench/app/vavava, which
#               scripts/bench builds)
#   BASELINE=.. another build of the viewer to compare with, run as "baseline"
#   DESKTOPS="none GNOME XFCE KDE"   the desktops to run in
#   PAIR=...    the picture pair (default examples/demo.cg)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${RUNS:-15}
warmup=${WARMUP:-1}
timeout_s=${TTFF_TIMEOUT:-10}
viewer=${VIEWER:-$root/build-bench/app/vavava}
baseline=${BASELINE:-}
read -ra desktops <<<"${DESKTOPS:-none GNOME XFCE KDE}"
pair=${1:-${PAIR:-$root/examples/demo.cg}}
build=$root/build-bench/ttff

# Without the viewer there is nothing to hold to the goals.
if [ ! -x "$viewer" ]; then
  echo "ttff: no viewer at $viewer; build it with scripts/bench, or name one with VIEWER=..." >&2
  exit 1
fi
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "ttff: no baseline viewer at $baseline" >&2
  exit 1
fi

mkdir -p "$build"
if ! { cmake -S "$here" -B "$build" && cmake --build "$build" -j"$(nproc)"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "ttff: building the tools failed" >&2
  exit 1
fi

tmp=$(mktemp -d)
xvfb_pid=
bus_pid=
cleanup() {
  local pid
  for pid in "$bus_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own, so no other client or window manager skews the numbers.
display=
for n in $(seq 90 199); do
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then display=":$n"; break; fi
    sleep 0.05
  done
  [ -n "$display" ] && kill -0 "$xvfb_pid" 2>/dev/null && break
  # Lost a race for this number, or the server never answered: try the next.
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid= display=
done
if [ -z "$display" ]; then
  echo "ttff: could not start Xvfb" >&2
  exit 1
fi

if [ ! -f "$pair" ]; then
  echo "ttff: $pair not found; using a generated test pair"
  "$build/make_test_pair" "$tmp/test"
  pair=$tmp/test.cg
fi
"$build/pair_to_ppm" "$pair" "$tmp/expected.ppm"
convert "$tmp/expected.ppm" "$tmp/picture.png"
mkdir -m 700 "$tmp/xdg"

# The session bus. What it starts (the accessibility bus, as on a desktop)
# keeps its files in the scratch folder, and ends with it.
mkdir "$tmp/bus-home"
HOME=$tmp/bus-home XDG_RUNTIME_DIR=$tmp/xdg dbus-daemon --session --nofork --nopidfile \
  --address="unix:path=$tmp/bus" >"$tmp/bus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 100); do
  [ -S "$tmp/bus" ] && break
  kill -0 "$bus_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$tmp/bus" ]; then
  echo "ttff: could not start dbus-daemon: $(cat "$tmp/bus.log")" >&2
  exit 1
fi

contenders=(viewer)
[ -z "$baseline" ] || contenders+=(baseline)
contenders+=(minimal_qt minimal_xlib)
for tool in nsxiv feh; do
  if command -v "$tool" >/dev/null; then contenders+=("$tool"); else echo "$tool: not installed"; fi
done

# nsxiv: 100% zoom in a window larger than the picture plus its status bar;
# feh sizes its window to the picture and never scales it by itself.
probe() { # NAME DESKTOP
  local name=$1 desktop=$2
  local -a cmd vars=()
  [ "$desktop" = none ] || vars+=(XDG_CURRENT_DESKTOP="$desktop")
  case $name in
    viewer) cmd=("$viewer" "$pair") ;;
    baseline) cmd=("$baseline" "$pair") ;;
    minimal_qt) cmd=("$build/minimal_qt" "$pair") ;;
    minimal_xlib) cmd=("$build/minimal_xlib" "$pair") ;;
    nsxiv) cmd=(nsxiv -p -q -z 100 -g 320x240 "$tmp/picture.png") ;;
    feh) cmd=(feh -q "$tmp/picture.png") ;;
  esac
  # The desktop is the one named, whatever the caller's session is.
  env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION \
    -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u AT_SPI_BUS_ADDRESS \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp/xdg" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/bus" "${vars[@]}" \
    "$build/ttff_probe" --timeout "$timeout_s" --fail-shot "$build/fail-$name-$desktop.ppm" \
    --expect "$tmp/expected.ppm" -- "${cmd[@]}" 2>"$tmp/err-$name-$desktop"
}

echo "ttff: display $display, pair $pair, desktops ${desktops[*]}, $warmup warm-up + $runs timed rounds"
runs_of=()
for desktop in "${desktops[@]}"; do
  for name in "${contenders[@]}"; do runs_of+=("$name@$desktop"); done
done
count=${#runs_of[@]}
for ((round = 0; round < warmup + runs; round++)); do
  for ((k = 0; k < count; k++)); do
    key=${runs_of[(round + k) % count]}
    if line=$(probe "${key%@*}" "${key#*@}"); then
      if ((round >= warmup)); then
        sed -E 's/^ms=([0-9.]+) hwm_kb=(-?[0-9]+)$/\1 \2/' <<<"$line" >>"$tmp/res-$key"
      fi
    else
      echo "  $key failed in round $((round + 1)): $(tail -n 1 "$tmp/err-${key/@/-}")" >&2
      [ -f "$build/fail-${key/@/-}.ppm" ] && echo "  what it showed: $build/fail-${key/@/-}.ppm" >&2
    fi
  done
done

# median and minimum of one column
stats() {
  if [ ! -s "$tmp/res-$1" ]; then echo "- -"; return; fi
  awk -v c="$2" '{print $c}' "$tmp/res-$1" | sort -g |
    awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1]}'
}

# shellcheck disable=SC2034 # min_ms is read through table's name reference
declare -A med_ms min_ms med_kb ok
broken=0
for key in "${runs_of[@]}"; do
  read -r "med_ms[$key]" "min_ms[$key]" < <(stats "$key" 1)
  read -r "med_kb[$key]" _ < <(stats "$key" 2)
  ok[$key]=$( [ -f "$tmp/res-$key" ] && wc -l <"$tmp/res-$key" || echo 0)
  ((ok[$key] > 0)) || broken=1
done

# a / b, or n/a when either side has no numbers
ratio() {
  if [ "${1:--}" = - ] || [ "${2:--}" = - ]; then echo "  n/a"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN {printf "%5.2fx\n", a / b}'
}
have() { [ -n "${med_ms[$1]+x}" ] && [ "${med_ms[$1]}" != - ]; }
num() { # FORMAT VALUE
  # shellcheck disable=SC2059 # the format is the caller's
  if [ "${2:--}" = - ]; then printf '%9s' -; else printf "$1" "$2"; fi
}

# One table per measure: a row for each contender, a column for each desktop.
table() { # TITLE ARRAY FORMAT
  local -n values=$2
  local name desktop
  echo
  printf '%-22s' "$1"
  for desktop in "${desktops[@]}"; do printf ' %9s' "$desktop"; done
  echo
  for name in "${contenders[@]}"; do
    printf '%-22s' "$name"
    for desktop in "${desktops[@]}"; do printf ' '; num "$3" "${values[$name@$desktop]:--}"; done
    echo
  done
}
table "median first frame ms" med_ms '%9.2f'
table "min first frame ms" min_ms '%9.2f'
table "median peak RSS kB" med_kb '%9.0f'
echo
printf '%-22s' "timed runs, all"
for desktop in "${desktops[@]}"; do
  n=0
  for name in "${contenders[@]}"; do n=$((n + ${ok[$name@$desktop]})); done
  printf ' %9s' "$n/$((runs * ${#contenders[@]}))"
done
echo

# Ratios of medians, time/memory, in each desktop.
cell() { # A_KEY B_KEY
  local t m
  t=$(ratio "${med_ms[$1]:--}" "${med_ms[$2]:--}")
  m=$(ratio "${med_kb[$1]:--}" "${med_kb[$2]:--}")
  printf ' %13s' "${t// /}/${m// /}"
}
echo
printf '%-32s' "ratios of medians, time/memory"
for desktop in "${desktops[@]}"; do printf ' %13s' "$desktop"; done
echo
ratios() { # A B: A / B in each desktop
  local desktop
  printf '%-32s' "$1 / $2"
  for desktop in "${desktops[@]}"; do cell "$1@$desktop" "$2@$desktop"; done
  echo
}
ratios viewer minimal_qt
[ -z "$baseline" ] || ratios viewer baseline
[ -z "$baseline" ] || ratios baseline minimal_qt
ratios viewer nsxiv
ratios feh viewer
for name in "${contenders[@]}"; do
  [ "$name" = minimal_xlib ] || ratios "$name" minimal_xlib
done
# The same program in each desktop against itself in none.
if [[ " ${desktops[*]} " == *" none "* ]]; then
  for name in viewer ${baseline:+baseline} minimal_qt; do
    printf '%-32s' "$name / $name in none"
    for desktop in "${desktops[@]}"; do cell "$name@$desktop" "$name@none"; done
    echo
  done
fi

# goal NAME VALUE LIMIT: PASS when VALUE <= LIMIT
goal() {
  if [ "${2:--}" = - ]; then
    echo "MISS  $1 (viewer not built or no numbers)"
  elif [ "${3:--}" = - ]; then
    echo "MISS  $1 (no reference numbers)"
  elif awk -v v="$2" -v l="$3" 'BEGIN {exit !(v <= l)}'; then
    echo "PASS  $1: $2 <= $3"
  else
    echo "MISS  $1: $2 > $3"
  fi
}
limit() { [ "${1:--}" = - ] && echo - || awk -v x="$1" -v f="$2" 'BEGIN {printf "%.2f", x * f}'; }

echo
echo "goals:"
for desktop in "${desktops[@]}"; do
  v_ms=${med_ms[viewer@$desktop]:--} v_kb=${med_kb[viewer@$desktop]:--}
  goal "$desktop: viewer first frame <= 1.1 x minimal_qt (ms)" "$v_ms" \
    "$(limit "${med_ms[minimal_qt@$desktop]:--}" 1.1)"
  goal "$desktop: viewer peak memory <= 1.1 x minimal_qt (kB)" "$v_kb" \
    "$(limit "${med_kb[minimal_qt@$desktop]:--}" 1.1)"
  if [ "$desktop" != none ] && [[ " ${desktops[*]} " == *" none "* ]]; then
    goal "$desktop: viewer first frame <= 1.1 x viewer in none (ms)" "$v_ms" \
      "$(limit "${med_ms[viewer@none]:--}" 1.1)"
    goal "$desktop: viewer peak memory <= 1.1 x viewer in none (kB)" "$v_kb" \
      "$(limit "${med_kb[viewer@none]:--}" 1.1)"
  fi
  n_ms=${med_ms[nsxiv@$desktop]:--}
  if have "viewer@$desktop" && have "nsxiv@$desktop" &&
    awk -v v="$v_ms" -v n="$n_ms" 'BEGIN {exit !(v < n)}'; then
    echo "PASS  $desktop: viewer faster than nsxiv (ms): $v_ms < $n_ms"
  elif have "viewer@$desktop" && have "nsxiv@$desktop"; then
    echo "MISS  $desktop: viewer faster than nsxiv (ms): $v_ms >= $n_ms"
  else
    echo "MISS  $desktop: viewer faster than nsxiv (viewer or nsxiv has no numbers)"
  fi
done

if ((broken)); then
  echo "ttff: some contender produced no numbers" >&2
  exit 1
fi
