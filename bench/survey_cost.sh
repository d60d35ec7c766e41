#!/usr/bin/env bash
# What the survey of the values costs: de4 csv with the defaults (numbers
# and dates as the survey decides, the code page as the ranking finds)
# against the values kept as stored in a named code page (no survey, no
# ranking), and against the sqlite3 program over the same rows.
#
#   bash bench/survey_cost.sh [--records N] [--runs N]
#
# Builds de4 and make_database in the release preset, generates a database
# of N records (default 1000000), exports it once into SQLite with the
# values as stored (the reference table t), then measures, paired and
# interleaved, medians of the runs (default 3):
#   de4 csv t.DBS                                  the defaults: the first read (ranking and
#                                                  survey), then the export
#   de4 csv t.DBS --numbers stored --dates stored --encoding cp437
#                                                  the export alone, values as stored
#   de4 fields t.DBS                               the first read alone (and the field list)
#   de4 list --json t.DBS                          the ranking alone (and the form's line)
#   python3: de4filter.open("t.DBS")               open() with its first read (and the
#                                                  interpreter's start)
#   sqlite3 -csv ref.sqlite 'select * from t'
# with their peak memory, and prints a Markdown table, the share of the
# first read, and the ratio to sqlite3 against the target of 0.40.
#
# Environment: DE4_BENCH_DIR keeps the database between runs (default: a
# temporary directory, removed at the end).
#
# Exit status: 0 when the measurements ran (whatever the target says), 1
# on a failure to build, generate or export, 2 on a bad command line.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

records=1000000
runs=3
bench_counts -- "$@"

need cmake sqlite3 /usr/bin/time awk

echo "== building de4 and make_database (release preset)" >&2
bench_build release de4 make_database de4filter_python
de4="$root/build/release/de4"
make_database="$root/build/release/bench/make_database"
bench_places de4-survey-cost

bench_records_dir ref.sqlite
if [ ! -f "$dir/ref.sqlite" ]; then
  "$de4" sqlite "$dir/t.DBS" -o "$dir/ref.sqlite" --table t --numbers stored --dates stored -q ||
    die "de4 sqlite could not export the database"
fi

echo "== measuring, $runs run(s) each" >&2
python_open="import de4filter; de4filter.open('t.DBS')"
for ((run = 1; run <= runs; ++run)); do
  measure defaults "$dir" "$de4" csv t.DBS
  measure stored "$dir" "$de4" csv t.DBS --numbers stored --dates stored --encoding cp437
  measure fields "$dir" "$de4" fields t.DBS
  measure list "$dir" "$de4" list --json t.DBS
  measure python "$dir" env PYTHONPATH="$root/build/release" python3 -c "$python_open"
  measure sqlite3 "$dir" sqlite3 -csv ref.sqlite 'select * from t'
done

wall() { median "$work/$1.runs" 1; }
rss() { median "$work/$1.runs" 3; }
for name in defaults stored fields list python sqlite3; do
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$name.runs"; then
    die "$name failed: $(tail -n 3 "$work/$name.err")"
  fi
done

echo
echo "| $records records | wall (s, median of $runs) | peak RSS (MiB) |"
echo "|---|---:|---:|"
for name in defaults stored fields list python sqlite3; do
  case "$name" in
    defaults) label="de4 csv (defaults: first read + export)" ;;
    stored) label="de4 csv --numbers stored --dates stored --encoding cp437" ;;
    fields) label="de4 fields (the first read)" ;;
    list) label="de4 list --json (the ranking)" ;;
    python) label="python3 -c 'de4filter.open(\"t.DBS\")'" ;;
    sqlite3) label="sqlite3 -csv 'select * from t'" ;;
  esac
  printf '| %s | %.3f | %.1f |\n' "$label" "$(wall "$name")" "$(awk -v k="$(rss "$name")" 'BEGIN { print k / 1024 }')"
done
echo
awk -v d="$(wall defaults)" -v s="$(wall stored)" -v q="$(wall sqlite3)" 'BEGIN {
  printf "first read: %.3f s (defaults - stored), %.0f%% of the export alone\n", d - s,
         100 * (d - s) / s
  printf "de4 csv with the defaults / sqlite3 -csv: %.2f (target <= 0.40: %s)\n", d / q,
         d / q <= 0.40 ? "PASS" : "FAIL"
  printf "de4 csv as stored / sqlite3 -csv: %.2f\n", s / q
}'
