#!/usr/bin/env bash
# Time to first frame and peak memory of the viewer against two floors (a bare
# Qt Widgets window and a bare Xlib window) and two small viewers, each run
# under ttff_probe on a private Xvfb.
#
#   bench/ttff/run.sh [PAIR.cg]
#   RUNS=15     timed rounds; contenders are interleaved, in a rotating order
#   WARMUP=1    untimed rounds first, so font and disk caches are warm for all
#   VIEWER=...  the viewer binary (default build-bench/app/vavava, which
#               scripts/bench builds)
#   PAIR=...    the picture pair (default examples/demo.cg)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${RUNS:-15}
warmup=${WARMUP:-1}
timeout_s=${TTFF_TIMEOUT:-10}
viewer=${VIEWER:-$root/build-bench/app/vavava}
pair=${1:-${PAIR:-$root/examples/demo.cg}}
build=$root/build-bench/ttff

# Without the viewer there is nothing to hold to the goals.
if [ ! -x "$viewer" ]; then
  echo "ttff: no viewer at $viewer; build it with scripts/bench, or name one with VIEWER=..." >&2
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
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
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

contenders=(viewer minimal_qt minimal_xlib)
for tool in nsxiv feh; do
  if command -v "$tool" >/dev/null; then contenders+=("$tool"); else echo "$tool: not installed"; fi
done

# nsxiv: 100% zoom in a window larger than the picture plus its status bar;
# feh sizes its window to the picture and never scales it by itself.
probe() {
  local name=$1
  local -a cmd
  case $name in
    viewer) cmd=("$viewer" "$pair") ;;
    minimal_qt) cmd=("$build/minimal_qt" "$pair") ;;
    minimal_xlib) cmd=("$build/minimal_xlib" "$pair") ;;
    nsxiv) cmd=(nsxiv -p -q -z 100 -g 320x240 "$tmp/picture.png") ;;
    feh) cmd=(feh -q "$tmp/picture.png") ;;
  esac
  DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$tmp/xdg \
    "$build/ttff_probe" --timeout "$timeout_s" --fail-shot "$build/fail-$name.ppm" \
    --expect "$tmp/expected.ppm" -- "${cmd[@]}" 2>"$tmp/err-$name"
}

echo "ttff: display $display, pair $pair, $warmup warm-up + $runs timed rounds"
count=${#contenders[@]}
for ((round = 0; round < warmup + runs; round++)); do
  for ((k = 0; k < count; k++)); do
    name=${contenders[(round + k) % count]}
    if line=$(probe "$name"); then
      if ((round >= warmup)); then
        sed -E 's/^ms=([0-9.]+) hwm_kb=(-?[0-9]+)$/\1 \2/' <<<"$line" >>"$tmp/res-$name"
      fi
    else
      echo "  $name failed in round $((round + 1)): $(tail -n 1 "$tmp/err-$name")" >&2
      [ -f "$build/fail-$name.ppm" ] && echo "  what it showed: $build/fail-$name.ppm" >&2
    fi
  done
done

# median and minimum of one column
stats() {
  if [ ! -s "$tmp/res-$1" ]; then echo "- -"; return; fi
  awk -v c="$2" '{print $c}' "$tmp/res-$1" | sort -g |
    awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1]}'
}

declare -A med_ms min_ms med_kb ok
broken=0
for name in "${contenders[@]}"; do
  read -r med_ms[$name] min_ms[$name] < <(stats "$name" 1)
  read -r med_kb[$name] _ < <(stats "$name" 2)
  ok[$name]=$( [ -f "$tmp/res-$name" ] && wc -l <"$tmp/res-$name" || echo 0)
  ((ok[$name] > 0)) || broken=1
done

echo
printf '%-14s %7s %11s %9s %21s\n' contender runs "median ms" "min ms" "median peak RSS kB"
for name in "${contenders[@]}"; do
  if [ "${med_ms[$name]}" = - ]; then
    printf '%-14s %4s/%-2s %11s %9s %21s\n' "$name" "${ok[$name]}" "$runs" - - -
  else
    printf '%-14s %4s/%-2s %11.2f %9.2f %21.0f\n' "$name" "${ok[$name]}" "$runs" \
      "${med_ms[$name]}" "${min_ms[$name]}" "${med_kb[$name]}"
  fi
done

# a / b, or n/a when either side has no numbers
ratio() {
  if [ "${1:--}" = - ] || [ "${2:--}" = - ]; then echo "  n/a"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN {printf "%5.2fx\n", a / b}'
}
have() { [ -n "${med_ms[$1]+x}" ] && [ "${med_ms[$1]}" != - ]; }
v_ms=${med_ms[viewer]:--} v_kb=${med_kb[viewer]:--}

echo
echo "ratios of medians:"
printf '  %-26s time %s  memory %s\n' "viewer / minimal_qt" \
  "$(ratio "$v_ms" "${med_ms[minimal_qt]:--}")" "$(ratio "$v_kb" "${med_kb[minimal_qt]:--}")"
printf '  %-26s time %s  memory %s\n' "viewer / nsxiv" \
  "$(ratio "$v_ms" "${med_ms[nsxiv]:--}")" "$(ratio "$v_kb" "${med_kb[nsxiv]:--}")"
printf '  %-26s time %s  memory %s\n' "feh / viewer" \
  "$(ratio "${med_ms[feh]:--}" "$v_ms")" "$(ratio "${med_kb[feh]:--}" "$v_kb")"
for name in "${contenders[@]}"; do
  [ "$name" = minimal_xlib ] && continue
  printf '  %-26s time %s  memory %s\n' "$name / minimal_xlib" \
    "$(ratio "${med_ms[$name]}" "${med_ms[minimal_xlib]:--}")" \
    "$(ratio "${med_kb[$name]}" "${med_kb[minimal_xlib]:--}")"
done

# goal NAME VALUE LIMIT: PASS when VALUE <= LIMIT
goal() {
  if ! have viewer; then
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
goal "viewer first frame <= 1.1 x minimal_qt (ms)" "$v_ms" "$(limit "${med_ms[minimal_qt]:--}" 1.1)"
goal "viewer peak memory <= 1.1 x minimal_qt (kB)" "$v_kb" "$(limit "${med_kb[minimal_qt]:--}" 1.1)"
if have viewer && have nsxiv && awk -v v="$v_ms" -v n="${med_ms[nsxiv]}" 'BEGIN {exit !(v < n)}'; then
  echo "PASS  viewer faster than nsxiv (ms): $v_ms < ${med_ms[nsxiv]}"
elif have viewer && have nsxiv; then
  echo "MISS  viewer faster than nsxiv (ms): $v_ms >= ${med_ms[nsxiv]}"
else
  echo "MISS  viewer faster than nsxiv (viewer or nsxiv has no numbers)"
fi

if ((broken)); then
  echo "ttff: some contender produced no numbers" >&2
  exit 1
fi
