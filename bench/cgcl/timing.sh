# shellcheck shell=bash
# Sourced by the cgcl benchmarks: clocks and the figures made of them.

now() { date +%s%N; }
# milliseconds from a now() to the present
ms_since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.1f\n", (b - a) / 1e6}'; }
median() {
  sort -g | awk '{v[NR] = $1} END {if (!NR) {print "-"; exit} print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# a / b, to digits places (2 unless given)
ratio() { awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN {printf "%.*f", d, a / b}'; }
