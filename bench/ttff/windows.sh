#!/usr/bin/env bash
# Time to first frame of the Windows viewer against a minimal Win32 window
# (bench/windows/minimal_win32.cpp: one window, one SetDIBitsToDevice) under
# the same Wine and a private Xvfb, for each Windows build there is, in
# interleaved rounds; ttff_probe times each from its start until an exact copy
# of the picture shows in a window. The goal: the viewer's median at most
# 1.2 x the minimal window's. Wine's own start (its loader and DLLs, the same
# for both) is in both numbers; wineserver runs for the whole bench, so that
# no run pays for starting it.
#
#   bench/ttff/windows.sh [PAIR.cg]
#   RUNS=15     timed rounds; every contender is run once a round, in a
#               rotating order
#   WARMUP=1    untimed rounds first
#   ARCHES="x86_64 i686"   the builds (build-windows-ARCH/) to measure
#   PAIR=...    the picture pair (default examples/demo.cg)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=${RUNS:-15}
warmup=${WARMUP:-1}
timeout_s=${TTFF_TIMEOUT:-20}
read -ra arches <<<"${ARCHES:-x86_64 i686}"
pair=${1:-${PAIR:-$root/examples/demo.cg}}
build=$root/build-bench/ttff

contenders=()
for arch in "${arches[@]}"; do
  tree=$root/build-windows-$arch
  if [ -f "$tree/app/vavava.exe" ] && [ -f "$tree/bench/windows/minimal_win32.exe" ]; then
    contenders+=("viewer-$arch" "minimal-$arch")
  else
    echo "ttff-windows: no $tree/app/vavava.exe or minimal_win32.exe; build them with scripts/windows" >&2
  fi
done
[ ${#contenders[@]} -gt 0 ] || exit 1

mkdir -p "$build"
if ! { cmake -S "$here" -B "$build" &&
  cmake --build "$build" -j"$(nproc)" --target ttff_probe pair_to_ppm make_test_pair; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "ttff-windows: building the tools failed" >&2
  exit 1
fi

# shellcheck source-path=SCRIPTDIR source=../../tests/e2e/e2e_lib.sh
source "$root/tests/e2e/e2e_lib.sh"
e2e_begin ttff-windows vavava-ttff-windows ""
e2e_stop() {
  WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
  # The prefix is large and tells nothing: only the rest is kept on a miss.
  rm -rf "$WINEPREFIX"
}
start_xvfb 740 1280x1024
private_session
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDLLOVERRIDES=winemenubuilder.exe=d WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true
wineserver -w
wineserver -p >"$work/wineserver.log" 2>&1

if [ ! -f "$pair" ]; then
  echo "ttff-windows: $pair not found; using a generated test pair"
  "$build/make_test_pair" "$work/test"
  pair=$work/test.cg
fi
cp "$pair" "$work/pic.cg"
cp "${pair%.*}.cl" "$work/pic.cl"
"$build/pair_to_ppm" "$work/pic.cg" "$work/expected.ppm"
name=$(winepath -w "$work/pic.cg")

# Each program under the loader of its own width, so that the process timed
# is the program itself and not a launcher that starts it.
probe() { # CONTENDER
  local kind=${1%-*} arch=${1#*-} loader=/usr/lib/wine/wine64 exe
  [ "$arch" = x86_64 ] || loader=/usr/lib/wine/wine
  case $kind in
    viewer) exe=$root/build-windows-$arch/app/vavava.exe ;;
    minimal) exe=$root/build-windows-$arch/bench/windows/minimal_win32.exe ;;
  esac
  (cd "$work" && "$build/ttff_probe" --timeout "$timeout_s" --fail-shot "$work/fail-$1.ppm" \
    --expect "$work/expected.ppm" -- "$loader" "$exe" "$name") 2>"$work/err-$1"
}

echo "ttff-windows: display $DISPLAY, pair $pair, $warmup warm-up + $runs timed rounds"
count=${#contenders[@]}
for ((round = 0; round < warmup + runs; round++)); do
  for ((k = 0; k < count; k++)); do
    key=${contenders[(round + k) % count]}
    if line=$(probe "$key"); then
      ((round < warmup)) || sed -E 's/^ms=([0-9.]+) hwm_kb=(-?[0-9]+)$/\1/' <<<"$line" >>"$work/res-$key"
    else
      echo "  $key failed in round $((round + 1)): $(tail -n 1 "$work/err-$key")" >&2
    fi
  done
done

median() { # CONTENDER
  if [ ! -s "$work/res-$1" ]; then echo -; return; fi
  sort -g "$work/res-$1" | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

echo
printf '%-16s %10s %10s %6s\n' "" "median ms" "min ms" "runs"
for key in "${contenders[@]}"; do
  min=$( [ -s "$work/res-$key" ] && sort -g "$work/res-$key" | head -n 1 || echo -)
  printf '%-16s %10s %10s %6s\n' "$key" "$(median "$key")" "$min" \
    "$( [ -f "$work/res-$key" ] && wc -l <"$work/res-$key" || echo 0)"
done
echo
status=0
for arch in "${arches[@]}"; do
  v=$(median "viewer-$arch") m=$(median "minimal-$arch")
  [ -f "$root/build-windows-$arch/app/vavava.exe" ] || continue
  if [ "$v" = - ] || [ "$m" = - ]; then
    echo "MISS  $arch: viewer first frame <= 1.2 x minimal_win32 (no numbers)"
    status=1
  elif awk -v v="$v" -v m="$m" 'BEGIN {exit !(v <= 1.2 * m)}'; then
    awk -v a="$arch" -v v="$v" -v m="$m" 'BEGIN {printf "PASS  %s: viewer first frame %.1f ms <= 1.2 x minimal_win32 %.1f ms (%.2fx)\n", a, v, m, v / m}'
  else
    awk -v a="$arch" -v v="$v" -v m="$m" 'BEGIN {printf "MISS  %s: viewer first frame %.1f ms > 1.2 x minimal_win32 %.1f ms (%.2fx)\n", a, v, m, v / m}'
    status=1
  fi
done
exit $status
