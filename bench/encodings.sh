#!/usr/bin/env bash
# What finding the code page costs: `de4 encodings` on the benchmark
# database next to what a user would do without it (export the raw bytes,
# then ask chardetect), and `de4 csv` with the built-in table (cp437), with
# --encoding auto, and with a table built from iconv (latin1).
#
#   bash bench/encodings.sh [SIZE]      (SIZE as make_database takes it; default 100MiB)
#
# Builds the release preset; prints the wall time and peak memory of each
# command, measured with /usr/bin/time, one run each.
set -euo pipefail
export LC_ALL=C
size="${1:-100MiB}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target de4 de4filter make_database >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_database" --data-bytes "$size" "$work/t.DBS" >/dev/null
de4="$build/de4"
measure() {
  local name="$1"
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
  read -r seconds kib <"$work/time"
  printf '| %-44s | %7s s | %8s KiB |\n' "$name" "$seconds" "$kib"
}
printf 'data file: %s bytes\n\n' "$(stat -c %s "$work/t.dbm")"
printf '| %-44s | %9s | %12s |\n' command "wall" "peak memory"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "-----------" "--------------"
measure "de4 encodings t.DBS" "$de4" encodings "$work/t.DBS"
measure "de4 csv --encoding raw (for chardetect)" "$de4" -q csv "$work/t.DBS" --encoding raw -o "$work/raw.csv"
if command -v chardetect >/dev/null; then
  measure "chardetect raw.csv" chardetect "$work/raw.csv"
fi
measure "de4 csv (cp437, built-in table)" "$de4" -q csv "$work/t.DBS" -o "$work/a.csv"
measure "de4 csv --encoding auto" "$de4" -q csv "$work/t.DBS" --encoding auto -o "$work/b.csv"
measure "de4 csv --encoding latin1 (table from iconv)" "$de4" -q csv "$work/t.DBS" --encoding latin1 -o "$work/c.csv"
echo
echo "de4 encodings, first lines:"
"$de4" encodings "$work/t.DBS" 2>&1 | head -3
if command -v chardetect >/dev/null; then
  echo "chardetect: $(chardetect "$work/raw.csv")"
fi
