#!/usr/bin/env bash
# Instructions per value of one scan of the 100,000-record benchmark
# database, host included, counted by callgrind: only what runs inside
# ScanOnce (the filter's entry points and the host's routines they call).
# Prints the figure and the functions that take the most instructions.
#   bash bench/scan_callgrind.sh [records]
set -euo pipefail
cd "$(dirname "$0")/.."
records=${1:-100000}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target scan_once >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --toggle-collect=ScanOnce \
  --callgrind-out-file="$out/callgrind.out" \
  build/release/bench/scan_once "$records" >"$out/stdout" 2>"$out/stderr"
cat "$out/stdout"
values=$(awk '{print $4}' "$out/stdout")
callgrind_annotate --inclusive=no "$out/callgrind.out" >"$out/annotated" 2>/dev/null
total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1; exit}' "$out/annotated")
awk -v t="$total" -v v="$values" \
  'BEGIN {printf "instructions %d, values %d, instructions per value %.1f\n", t, v, t / v}'
echo "functions by their own instructions (share of the whole count):"
awk '/file:function/ {on = 1; getline; next}
     on && NF && n < 12 {sub(/ \[.*$/, ""); print; n++}' "$out/annotated"
