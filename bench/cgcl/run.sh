#!/usr/bin/env bash
# cgcl against ImageMagick and against PNG encoding alone, on pairs of our own:
#
#   export    one cgcl export process on every core, against convert over the
#             same pictures in a loop of processes and spread over every core
#   one core  cgcl export -j 1, against cgcl::EncodePng of the same pictures
#             already in memory (the floor)
#   level     total PNG bytes and encode time at zlib levels 1, 6 (cgcl's) and 9
#   thumbnail one cgcl thumbnail process against one convert doing the same
#
# Every contender is timed in this one run, the cgcl ones in rounds around the
# ImageMagick ones, so all see the same machine.
#
#   bench/cgcl/run.sh
#   PAIRS=1000      pairs to make
#   ROUNDS=5        timed rounds of cgcl export (both ways) and the floor
#   THUMB_RUNS=30   timed runs of each thumbnail command
#   CGCL=...        the cgcl to time (default build-bench/tools/cgcl/cgcl,
#                   which scripts/bench builds with these helpers)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
pairs_n=${PAIRS:-1000}
rounds=${ROUNDS:-5}
thumb_runs=${THUMB_RUNS:-30}
cgcl=${CGCL:-$root/build-bench/tools/cgcl/cgcl}
tools=$root/build-bench/bench/cgcl
cores=$(nproc)
# The two ImageMagick runs come after rounds 1 and 2.
if ((rounds < 2)); then rounds=2; fi

for f in "$cgcl" "$tools"/cgcl_{make_pairs,png_floor,png_indices,empty_main}; do
  if [ ! -x "$f" ]; then
    echo "cgcl bench: $f is missing; build with scripts/bench" >&2
    exit 1
  fi
done
# ImageMagick's own binaries: a stand-in earlier on PATH would add its start-up
# to every call and flatter cgcl.
convert=/usr/bin/convert compare=/usr/bin/compare
[ -x "$convert" ] || convert=$(command -v convert)
[ -x "$compare" ] || compare=$(command -v compare)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=bench/cgcl/timing.sh
. "$here/timing.sh"
bytes_in() { find "$1" -name '*.png' -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

# --- pictures (untimed) ------------------------------------------------------
"$tools/cgcl_make_pairs" "$tmp" "$pairs_n"
names=("$tmp"/pairs/*.cg)
names=("${names[@]##*/}")
names=("${names[@]%.cg}")
echo "cgcl bench: ${#names[@]} pairs of 176x80 and 256 colours, $cores cores, $rounds rounds"
echo "  load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  cgcl:        $cgcl"
echo "  ImageMagick: $convert ($("$convert" -version | sed -n 's/^Version: ImageMagick \([^ ]*\).*/\1/p'))"

im_convert() { # NAME OUTDIR
  "$convert" -size 176x80 -depth 8 "gray:$tmp/pairs/$1.cg" -flop "$tmp/palettes/$1.png" \
    -interpolate integer -clut "PNG8:$2/$1.png"
}

# Warm the page cache and the libraries for everyone; cgcl's PNGs are kept
# for the checks.
"$cgcl" export -o "$tmp/cgcl-png" "$tmp/pairs"
mkdir -p "$tmp/warm"
for n in "${names[@]:0:10}"; do im_convert "$n" "$tmp/warm"; done

# --- export: timed -----------------------------------------------------------
cgcl_round() {
  local t
  rm -rf "$tmp/out"
  t=$(now)
  "$cgcl" export -o "$tmp/out" "$tmp/pairs"
  ms_since "$t" >>"$tmp/t-cgcl-all"
  rm -rf "$tmp/out"
  t=$(now)
  "$cgcl" export -j 1 -o "$tmp/out" "$tmp/pairs"
  ms_since "$t" >>"$tmp/t-cgcl-one"
  "$tools/cgcl_png_floor" --passes 3 "$tmp/pairs" >"$tmp/floor.out"
  sed -E 's/^ms=([0-9.]+) .*/\1/' "$tmp/floor.out" >>"$tmp/t-floor"
  sed -E 's/.* load_ms=([0-9.]+).*/\1/' "$tmp/floor.out" >>"$tmp/t-load"
}

for ((r = 1; r <= rounds; r++)); do
  cgcl_round
  if ((r == 1)); then
    echo "  ImageMagick, one process after another..."
    mkdir -p "$tmp/im-loop"
    t=$(now)
    for n in "${names[@]}"; do im_convert "$n" "$tmp/im-loop"; done
    im_loop=$(ms_since "$t")
  elif ((r == 2)); then
    echo "  ImageMagick, $cores processes at a time..."
    mkdir -p "$tmp/im-par"
    # One thread each, as every core runs a convert already: its default
    # threads only fight each other here and make it slower.
    t=$(now)
    printf '%s\n' "${names[@]}" |
      MAGICK_THREAD_LIMIT=1 xargs -P"$cores" -I{} "$convert" -size 176x80 -depth 8 \
        "gray:$tmp/pairs/{}.cg" -flop "$tmp/palettes/{}.png" -interpolate integer -clut \
        "PNG8:$tmp/im-par/{}.png"
    im_par=$(ms_since "$t")
  fi
done
rm -rf "$tmp/out"

cgcl_all=$(median <"$tmp/t-cgcl-all")
cgcl_one=$(median <"$tmp/t-cgcl-one")
floor=$(median <"$tmp/t-floor")
floor_bytes=$(sed -E 's/.* bytes=([0-9]+) .*/\1/' "$tmp/floor.out")
cgcl_level=$(sed -E 's/.* level=([0-9]+).*/\1/' "$tmp/floor.out")
load=$(median <"$tmp/t-load")

# --- compression level -------------------------------------------------------
declare -A level_ms level_bytes
for level in 1 6 9; do
  out=$("$tools/cgcl_png_floor" --level "$level" --passes 3 "$tmp/pairs")
  level_ms[$level]=$(sed -E 's/^ms=([0-9.]+) .*/\1/' <<<"$out")
  level_bytes[$level]=$(sed -E 's/.* bytes=([0-9]+) .*/\1/' <<<"$out")
done

# --- thumbnail ---------------------------------------------------------------
pick=${names[4 % ${#names[@]}]}
thumb_cgcl=("$cgcl" thumbnail "$tmp/pairs/$pick.cg" "$tmp/thumb-cgcl.png")
thumb_im=("$convert" -size 176x80 -depth 8 "gray:$tmp/pairs/$pick.cg" -flop "$tmp/palettes/$pick.png"
  -interpolate integer -clut -filter point -resize '128x58!' "PNG8:$tmp/thumb-im.png")
empty=("$tools/cgcl_empty_main")
if command -v hyperfine >/dev/null; then
  thumb_how="hyperfine, $thumb_runs runs each after 3 warm-ups"
  # Each starts with no output file, as a file manager's thumbnailer does.
  hyperfine -N --style none --warmup 3 --runs "$thumb_runs" \
    --prepare "rm -f $tmp/thumb-cgcl.png" --prepare "rm -f $tmp/thumb-im.png" --prepare true \
    --export-csv "$tmp/thumb.csv" "${thumb_cgcl[*]}" "${thumb_im[*]}" "${empty[*]}" \
    >/dev/null 2>"$tmp/hyperfine.err" || { cat "$tmp/hyperfine.err" >&2; exit 1; }
  # command,mean,stddev,median,... in seconds, in the order given
  csv_ms() { awk -F, -v row="$1" 'NR == row {printf "%.2f", $4 * 1000}' "$tmp/thumb.csv"; }
  thumb_c=$(csv_ms 2) thumb_i=$(csv_ms 3) thumb_e=$(csv_ms 4)
else
  thumb_how="hyperfine missing: a shell loop, $thumb_runs rounds, interleaved"
  for ((r = 0; r < thumb_runs + 3; r++)); do
    rm -f "$tmp/thumb-cgcl.png" "$tmp/thumb-im.png"
    t=$(now) && "${thumb_cgcl[@]}" && c=$(ms_since "$t")
    t=$(now) && "${thumb_im[@]}" && i=$(ms_since "$t")
    t=$(now) && "${empty[@]}" && e=$(ms_since "$t")
    if ((r >= 3)); then
      echo "$c" >>"$tmp/t-thumb-cgcl"
      echo "$i" >>"$tmp/t-thumb-im"
      echo "$e" >>"$tmp/t-thumb-empty"
    fi
  done
  thumb_c=$(median <"$tmp/t-thumb-cgcl")
  thumb_i=$(median <"$tmp/t-thumb-im")
  thumb_e=$(median <"$tmp/t-thumb-empty")
fi

# --- checks (untimed) --------------------------------------------------------
broken=0
declare -A same
# All pictures laid out in one grid of 25 a row (within ImageMagick's size
# limits), so one process per set checks every pixel.
stacked() {
  local -a files=("${names[@]/%/.png}") args=()
  local i
  for ((i = 0; i < ${#files[@]}; i += 25)); do
    args+=("(" "${files[@]:i:25}" +append ")")
  done
  (cd "$1" && "$convert" "${args[@]}" -append -depth 8 "ppm:$2")
}
stacked "$tmp/cgcl-png" "$tmp/cgcl.ppm"
for im in im-loop im-par; do
  stacked "$tmp/$im" "$tmp/$im.ppm"
  if cmp -s "$tmp/cgcl.ppm" "$tmp/$im.ppm"; then
    same[$im]=1
  else
    same[$im]=0 broken=1
    echo "CHECK FAILED  $im: $("$compare" -metric AE "$tmp/cgcl.ppm" "$tmp/$im.ppm" null: 2>&1 || true) pixels differ from cgcl's" >&2
  fi
done
cgcl_kept=$("$tools/cgcl_png_indices" "$tmp/pairs" "$tmp/cgcl-png" | sed -E 's/.*same_indices=([0-9]+).*/\1/')
im_facts=$("$tools/cgcl_png_indices" "$tmp/pairs" "$tmp/im-loop")
im_rgb=$(sed -E 's/.*same_rgb=([0-9]+).*/\1/' <<<"$im_facts")
im_kept=$(sed -E 's/.*same_indices=([0-9]+).*/\1/' <<<"$im_facts")
im_entries=$(sed -E 's/.*mean_palette=([0-9.]+).*/\1/' <<<"$im_facts")
cgcl_bytes=$(bytes_in "$tmp/cgcl-png")
im_bytes=$(bytes_in "$tmp/im-loop")
thumb_diff=$("$compare" -metric AE "$tmp/thumb-cgcl.png" "$tmp/thumb-im.png" null: 2>&1 || true)
thumb_size=$("$convert" "$tmp/thumb-cgcl.png" -format '%wx%h' info:)

# --- report ------------------------------------------------------------------
n=${#names[@]}
per() { awk -v t="$1" -v n="$n" 'BEGIN {printf "%.3f", t / n}'; }
echo
echo "export of $n pairs (wall clock; cgcl: median of $rounds)       total ms   ms/pair"
printf '  %-52s %9.1f %9s\n' "cgcl export, 1 process, $cores threads" "$cgcl_all" "$(per "$cgcl_all")"
printf '  %-52s %9.1f %9s\n' "convert, one process after another" "$im_loop" "$(per "$im_loop")"
printf '  %-52s %9.1f %9s\n' "convert, xargs -P$cores" "$im_par" "$(per "$im_par")"
printf '  %-52s %9.1f %9s\n' "cgcl export -j 1" "$cgcl_one" "$(per "$cgcl_one")"
printf '  %-52s %9.1f %9s\n' "floor: cgcl::EncodePng alone, in memory, 1 thread" "$floor" "$(per "$floor")"
echo "  every run of each, ms:"
for f in cgcl-all cgcl-one floor; do
  echo "    $f: $(tr '\n' ' ' <"$tmp/t-$f")(best $(sort -g "$tmp/t-$f" | head -n 1))"
done
echo "  -j 1 beyond the floor (process start, reading $((2 * n)) files, the loader, writing $n): $(awk -v a="$cgcl_one" -v b="$floor" 'BEGIN {printf "%.1f", a - b}') ms,"
echo "    of which the loader, timed alone in the floor process: $load ms"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "pixels and palettes (checked once, untimed):"
for im in im-loop im-par; do
  if ((same[$im])); then
    echo "  convert ($im) and cgcl show the same RGB pixels in all $n pictures"
  else
    echo "  convert ($im) and cgcl DIFFER (see above)"
  fi
done
echo "  cgcl keeps every index and all 256 palette entries in order: $cgcl_kept of $n PNGs"
echo "  convert keeps the colours ($im_rgb of $n) but reorders and trims the palette:"
echo "    $im_kept of $n keep the stored indices; $im_entries palette entries on average"
echo "  bytes of the $n PNGs: cgcl $cgcl_bytes, convert $im_bytes"
if [ "$cgcl_bytes" != "$floor_bytes" ]; then
  echo "CHECK FAILED  the floor encodes to $floor_bytes bytes, not cgcl's $cgcl_bytes: not the same work" >&2
  broken=1
fi

echo
echo "zlib level (cgcl uses $cgcl_level; libspng, no filtering, $n pictures, 1 thread):"
printf '  %-8s %12s %14s %10s\n' level bytes "vs level 6" "encode ms"
for level in 1 6 9; do
  printf '  %-8s %12s %13s%% %10.1f\n' "$level" "${level_bytes[$level]}" \
    "$(awk -v a="${level_bytes[$level]}" -v b="${level_bytes[6]}" 'BEGIN {printf "%+.2f", (a / b - 1) * 100}')" \
    "${level_ms[$level]}"
done
echo "  raw pixels: $((n * 176 * 80)) bytes"

echo
echo "thumbnail of one pair to $thumb_size ($thumb_how), median ms:"
printf '  %-36s %8.2f\n' "cgcl thumbnail" "$thumb_c" "convert ... -resize 128x58!" "$thumb_i" \
  "empty process with cgcl's libraries" "$thumb_e"
echo "  cgcl thumbnail beyond starting that empty process: $(awk -v a="$thumb_c" -v b="$thumb_e" 'BEGIN {printf "%.2f", a - b}') ms"
echo "  pixels that differ between the two thumbnails: $thumb_diff (both nearest-neighbour; they pick different source pixels for some rows and columns)"

echo
echo "ratios:"
loop_x=$(ratio "$im_loop" "$cgcl_all")
par_x=$(ratio "$im_par" "$cgcl_all")
one_x=$(ratio "$cgcl_one" "$floor")
thumb_x=$(ratio "$thumb_i" "$thumb_c")
echo "  convert loop / cgcl export            ${loop_x}x"
echo "  convert xargs -P$cores / cgcl export       ${par_x}x"
echo "  cgcl export -j 1 / floor              ${one_x}x"
echo "  cgcl export -j 1 / all $cores threads       $(ratio "$cgcl_one" "$cgcl_all")x"
echo "  level 9 / level 6 time                $(ratio "${level_ms[9]}" "${level_ms[6]}")x"
echo "  level 1 / level 6 time                $(ratio "${level_ms[1]}" "${level_ms[6]}")x"
echo "  convert thumbnail / cgcl thumbnail    ${thumb_x}x"
echo "  convert thumbnail / empty process     $(ratio "$thumb_i" "$thumb_e")x (the most cgcl thumbnail could reach)"

# goal TEXT VALUE OP LIMIT
goal() {
  if awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN {exit !(op == ">=" ? v >= l : v <= l)}'; then
    echo "PASS  $1: ${2}x $3 ${4}x"
  else
    echo "FAIL  $1: ${2}x, not $3 ${4}x"
  fi
}
echo
echo "goals:"
goal "cgcl export at least 50x faster than a convert loop" "$loop_x" ">=" 50
goal "cgcl export at least 20x faster than convert on every core" "$par_x" ">=" 20
goal "cgcl export -j 1 within 1.2x of PNG encoding alone" "$one_x" "<=" 1.2
goal "cgcl thumbnail at least 10x faster than convert" "$thumb_x" ">=" 10

if ((broken)); then
  echo "cgcl bench: a check failed, so the figures above compare unlike work" >&2
  exit 1
fi
