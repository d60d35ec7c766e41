#!/usr/bin/env bash
# What finding the code page costs: `de4 encodings` on the benchmark
# database next to what a user would do without it (export the raw bytes,
# then ask chardetect), and `de4 csv` with the built-in table (cp437), with
# --encoding auto, and with a table built from iconv (latin1).
#
#   bash bench/encodings.sh [SIZE]      (SIZE as make_database takes it; default 100MiB)
#
# Builds the release preset; prints the wall time and peak memory of each
# command, one run each.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"
size="${1:-100MiB}"
need /usr/bin/time awk
bench_build release de4 de4filter make_database
build="$root/build/release"
bench_places de4-encodings
"$build/bench/make_database" --data-bytes "$size" "$work/t.DBS" >/dev/null
de4="$build/de4"
row() {  # LABEL COMMAND...: one run, and its row of the table
  local label="$1"
  shift
  local name="run$((++rows))" wall _ kib
  measure_out="$work/out" measure "$name" "$work" "$@"
  read -r wall _ kib _ <"$work/$name.runs"
  printf '| %-44s | %7.2f s | %8s KiB |\n' "$label" "$wall" "$kib"
}
rows=0
printf 'data file: %s bytes\n\n' "$(stat -c %s "$work/t.dbm")"
printf '| %-44s | %9s | %12s |\n' command "wall" "peak memory"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "-----------" "--------------"
row "de4 encodings t.DBS" "$de4" encodings "$work/t.DBS"
row "de4 csv --encoding raw (for chardetect)" "$de4" -q csv "$work/t.DBS" --encoding raw -o "$work/raw.csv"
if command -v chardetect >/dev/null; then
  row "chardetect raw.csv" chardetect "$work/raw.csv"
fi
row "de4 csv (cp437, built-in table)" "$de4" -q csv "$work/t.DBS" -o "$work/a.csv"
row "de4 csv --encoding auto" "$de4" -q csv "$work/t.DBS" --encoding auto -o "$work/b.csv"
row "de4 csv --encoding latin1 (table from iconv)" "$de4" -q csv "$work/t.DBS" --encoding latin1 -o "$work/c.csv"
echo
echo "de4 encodings, first lines:"
"$de4" encodings "$work/t.DBS" 2>&1 | head -3
if command -v chardetect >/dev/null; then
  echo "chardetect: $(chardetect "$work/raw.csv")"
fi
