#!/usr/bin/env bash
# Instructions per value of one scan of each benchmark mix, host included,
# counted by callgrind: only what runs inside ScanOnce (the filter's entry
# points and the host's routines they call).  Prints, for each mix, the
# figure and the functions that take the most instructions, and for the
# mixes it decodes (mixed, people) the figure of the decoding loop written
# by hand over the same bytes (bench/hand_scan.cpp): the floor.
#   bash bench/scan_callgrind.sh [records [mix...]]
# Mixes: mixed, varied8, varied60, people (bench/scan_mixes.h); all four
# unless named.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"
cd "$root"
records=${1:-100000}
shift || true
mixes=("$@")
[ ${#mixes[@]} -gt 0 ] || mixes=(mixed varied8 varied60 people)
need valgrind callgrind_annotate awk
# The callgrind preset: the release build's flags with debug information
# added, which changes no instruction but lets the profile say which source
# the instructions that were expanded into the scan come from.
build=build/callgrind
bench_build callgrind scan_once hand_scan
bench_places de4-scan-callgrind
out=$work
for mix in "${mixes[@]}"; do
  echo "== $mix, $records records"
  valgrind --tool=callgrind --toggle-collect=ScanOnce \
    --callgrind-out-file="$out/callgrind.out" \
    "$build/bench/scan_once" "$records" "$mix" >"$out/stdout" 2>"$out/stderr"
  cat "$out/stdout"
  values=$(awk '{print $4}' "$out/stdout")
  callgrind_annotate --inclusive=no "$out/callgrind.out" >"$out/annotated" 2>/dev/null
  total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$out/annotated")
  awk -v t="$total" -v v="$values" \
    'BEGIN {printf "instructions %d, values %d, instructions per value %.1f\n", t, v, t / v}'
  echo "where the instructions go, by source file and function (inlined code"
  echo "counts under the function it was expanded into):"
  awk '/file:function/ {on = 1; getline; next}
       on && !NF {exit}
       on && n < 15 {sub(/ \[.*$/, ""); print; n++}' "$out/annotated"
  if valgrind --tool=callgrind --toggle-collect=HandScan \
    --callgrind-out-file="$out/hand.out" \
    "$build/bench/hand_scan" "$records" "$mix" >"$out/hand.stdout" 2>"$out/stderr"; then
    callgrind_annotate --inclusive=no "$out/hand.out" >"$out/hand.annotated" 2>/dev/null
    total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$out/hand.annotated")
    awk -v t="$total" -v v="$values" \
      'BEGIN {printf "hand-written loop: instructions %d, instructions per value %.1f\n", t, t / v}'
  fi
done
