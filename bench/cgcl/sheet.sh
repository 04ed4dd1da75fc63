#!/usr/bin/env bash
# cgcl sheet against what it saves a user: cgcl export of the same folder
# followed by ImageMagick's montage of the PNGs, pixels unsmoothed and a
# pixel of black around each tile, on pairs of our own.
#
#   sheet     cgcl sheet, one process, against cgcl export (every core) then
#             montage -filter point -geometry +1+1 -background black, each
#             timed from start to the PNG in place
#   memory    the peak memory of cgcl sheet on PAIRS and on 10 x PAIRS pairs:
#             the sheet is made a row of tiles at a time, so what grows with
#             the folder is its listing, not its pictures
#
# The rounds interleave the two ways, so both see the same machine. The goals:
# cgcl sheet within 1.0 x the export and montage; and its peak memory growing
# by less than 1 kB a pair from PAIRS to 10 x PAIRS, where a picture held
# would take 14 kB.
#
#   bench/cgcl/sheet.sh
#   PAIRS=1000   pairs to make
#   ROUNDS=3     timed rounds of each
#   CGCL=...     the cgcl to time (default build-bench/tools/cgcl/cgcl,
#                which scripts/bench builds with these helpers)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
pairs_n=${PAIRS:-1000}
rounds=${ROUNDS:-3}
cgcl=${CGCL:-$root/build-bench/tools/cgcl/cgcl}
tools=$root/build-bench/bench/cgcl
for f in "$cgcl" "$tools/cgcl_make_pairs"; do
  if [ ! -x "$f" ]; then
    echo "cgcl sheet bench: $f is missing; build with scripts/bench" >&2
    exit 1
  fi
done
montage=/usr/bin/montage convert=/usr/bin/convert
[ -x "$montage" ] || montage=$(command -v montage)
[ -x "$convert" ] || convert=$(command -v convert)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=bench/cgcl/timing.sh
. "$here/timing.sh"
within() { awk -v r="$1" -v g="$2" 'BEGIN {exit !(r <= g)}'; }
peak_kb() { /usr/bin/time -f %M -o "$tmp/peak" "$@" && cat "$tmp/peak"; }

# --- pictures (untimed) ------------------------------------------------------
"$tools/cgcl_make_pairs" "$tmp/small" "$pairs_n"
big_n=$((pairs_n * 10 > 99999 ? 99999 : pairs_n * 10))
"$tools/cgcl_make_pairs" "$tmp/big" "$big_n"
echo "cgcl sheet bench: $pairs_n pairs of 176x80 and 256 colours, $(nproc) cores, $rounds rounds"
echo "  load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  ImageMagick: $montage ($("$convert" -version | sed -n 's/^Version: ImageMagick \([^ ]*\).*/\1/p'))"

sheet_round() {
  local t
  rm -f "$tmp/sheet.png"
  t=$(now)
  "$cgcl" sheet -o "$tmp/sheet.png" "$tmp/small/pairs"
  ms_since "$t" >>"$tmp/t-sheet"
}
montage_round() {
  local t
  rm -rf "$tmp/png" "$tmp/montage.png"
  t=$(now)
  "$cgcl" export -o "$tmp/png" "$tmp/small/pairs"
  "$montage" -filter point -geometry +1+1 -background black "$tmp"/png/*.png "$tmp/montage.png"
  ms_since "$t" >>"$tmp/t-montage"
}
# Warm the page cache and the libraries for both.
sheet_round && montage_round && rm -f "$tmp"/t-*
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then sheet_round && montage_round; else montage_round && sheet_round; fi
done
sheet_ms=$(median <"$tmp/t-sheet")
montage_ms=$(median <"$tmp/t-montage")
time_ratio=$(ratio "$sheet_ms" "$montage_ms" 3)

small_kb=$(peak_kb "$cgcl" sheet -f -o "$tmp/peak-small.png" "$tmp/small/pairs")
big_kb=$(peak_kb "$cgcl" sheet -f -o "$tmp/peak-big.png" "$tmp/big/pairs")
kb_a_pair=$(awk -v a="$small_kb" -v b="$big_kb" -v n=$((big_n - pairs_n)) 'BEGIN {printf "%.3f", (b - a) / n}')

# --- checks (untimed) --------------------------------------------------------
# The first and the last tile of the sheet are the exported PNGs of the
# first and the last pair, pixel for pixel, and so is the first of montage's.
broken=0
tile_of() { # PNG X Y OUT
  "$convert" "$1" -crop "176x80+$2+$3" +repage -depth 8 "rgb:$4"
}
as_rgb() { "$convert" "$1" -depth 8 "rgb:$2"; }
pngs=("$tmp"/png/*.png)
first=${pngs[0]} last=${pngs[-1]}
columns=$(((1920 - 1) / 177))
last_i=$((pairs_n - 1))
as_rgb "$first" "$tmp/first.rgb"
as_rgb "$last" "$tmp/last.rgb"
tile_of "$tmp/sheet.png" 1 1 "$tmp/sheet-first.rgb"
tile_of "$tmp/sheet.png" $((1 + last_i % columns * 177)) $((1 + (last_i / columns) * 81)) "$tmp/sheet-last.rgb"
tile_of "$tmp/montage.png" 1 1 "$tmp/montage-first.rgb"
for tile in sheet-first:first sheet-last:last montage-first:first; do
  if ! cmp -s "$tmp/${tile%:*}.rgb" "$tmp/${tile#*:}.rgb"; then
    echo "CHECK FAILED  ${tile%:*}: not the pixels of the ${tile#*:} pair's PNG" >&2
    broken=1
  fi
done
# From the header: ImageMagick's policy refuses to open tall sheets.
size_of() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8}'; }

# --- report ------------------------------------------------------------------
echo
printf '%-34s %12s\n' "" "median ms"
printf '%-34s %12s\n' "cgcl sheet" "$sheet_ms"
printf '%-34s %12s\n' "cgcl export, then montage" "$montage_ms"
echo "  ratio: $time_ratio (goal: within 1.0)"
echo "  sheet $(size_of "$tmp/sheet.png"), $(stat -c %s "$tmp/sheet.png") bytes;" \
  "montage $(size_of "$tmp/montage.png"), $(stat -c %s "$tmp/montage.png") bytes"
echo "  peak memory of cgcl sheet: $small_kb kB on $pairs_n pairs, $big_kb kB on $big_n" \
  "($(size_of "$tmp/peak-big.png")): $kb_a_pair kB a pair more (goal: under 1)"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

status=$broken
within "$time_ratio" 1.0 || { echo "GOAL MISSED  cgcl sheet against export and montage: $time_ratio" >&2; status=1; }
within "$kb_a_pair" 1 || { echo "GOAL MISSED  peak memory: $kb_a_pair kB a pair more at $big_n pairs" >&2; status=1; }
exit "$status"
