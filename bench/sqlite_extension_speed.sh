#!/usr/bin/env bash
# What querying a form in place through the SQLite extension costs beside
# querying the same rows imported by de4 sqlite.
#
#   bash bench/sqlite_extension_speed.sh [--records N] [--runs N]
#
# Builds de4, the filter, the extension, make_database and
# sqlite_extension_scan in the release preset, generates a database of N
# records (default 1000000) and imports it once (de4 sqlite, table t), then:
#   sqlite_extension_scan   through SQLite's C API in one process, paired
#                           rounds (default 3, --runs), each the extension's query
#                           right before the imported table's: SELECT * (every
#                           row stepped, every column read), SELECT count(*),
#                           and a lookup by rowid; the CREATE (the survey)
#                           on its own
#   the sqlite3 shell       writing CSV of SELECT * to a file, paired and
#                           interleaved, with /usr/bin/time's CPU time and
#                           peak memory (the extension's run includes the
#                           CREATE and its survey)
# and prints Markdown tables.
#
# Environment: DE4_BENCH_DIR keeps the database between runs (default: a
# temporary directory, removed at the end).
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

records=1000000
runs=3
bench_counts -- "$@"

need cmake sqlite3 /usr/bin/time awk

echo "== building (release preset)" >&2
bench_build release de4 de4filter de4sqlite make_database sqlite_extension_scan
de4="$root/build/release/de4"
extension="$root/build/release/libde4sqlite.so"
make_database="$root/build/release/bench/make_database"
scan="$root/build/release/bench/sqlite_extension_scan"
bench_places de4-sqlite-extension-speed

bench_records_dir ref.sqlite
if [ ! -f "$dir/ref.sqlite" ]; then
  "$de4" sqlite "$dir/t.DBS" -o "$dir/ref.sqlite" --table t -q ||
    die "de4 sqlite could not import the database"
fi

echo "== through SQLite's C API, $runs paired round(s)" >&2
(cd "$dir" && "$scan" "$extension" ref.sqlite t t.DBS "$runs") || die "sqlite_extension_scan failed"

echo "== the sqlite3 shell writing CSV, $runs paired run(s)" >&2
for ((run = 1; run <= runs; ++run)); do
  measure_out="$work/extension.csv" measure extension "$dir" sqlite3 -csv :memory: \
    ".load $extension" "CREATE VIRTUAL TABLE temp.f USING de4(file='t.DBS')" "SELECT * FROM f"
  measure_out="$work/imported.csv" measure imported "$dir" sqlite3 -csv ref.sqlite "SELECT * FROM t"
done
for name in extension imported; do
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$name.runs"; then
    die "$name failed: $(tail -n 3 "$work/$name.err")"
  fi
done
cmp -s "$work/extension.csv" "$work/imported.csv" ||
  die "the extension's CSV differs from the imported table's"

paired() { paste -d ' ' "$work/$1.runs" "$work/$2.runs" | awk '{ print $1 / $5 }' | median; }
echo
echo "| sqlite3 -csv, $records records | wall (s, median of $runs) | CPU (s) | peak RSS (MiB) |"
echo "|---|---:|---:|---:|"
for name in extension imported; do
  case "$name" in
    extension) label="the extension (.load, CREATE with its survey, SELECT *)" ;;
    imported) label="the table imported by de4 sqlite (SELECT *)" ;;
  esac
  printf '| %s | %s | %s | %s |\n' "$label" "$(median "$work/$name.runs" 1)" \
    "$(median "$work/$name.runs" 2)" \
    "$(awk -v k="$(median "$work/$name.runs" 3)" 'BEGIN { printf "%.1f", k / 1024 }')"
done
echo
echo "sqlite3 -csv ratio, extension / imported (median of the pairs): $(paired extension imported)"
echo "the CSV files are the same, byte for byte"
