#!/usr/bin/env bash
# What de4 xlsx costs beside libxlsxwriter alone writing the same cells,
# and beside what a Python user would do.
#
#   bash bench/xlsx_speed.sh [--records N] [--runs N] [--compare]
#
# Builds de4, make_database and xlsx_library in the release preset,
# generates a database of N records (default 1000000), exports it once into
# SQLite with the default typing (the reference table t: integers, ISO
# dates and times, texts), then measures, paired and interleaved, medians
# of the runs (default 3):
#   de4 xlsx t.DBS -o de4.xlsx               the whole export, first read included
#   xlsx_library ref.sqlite t lib.xlsx ...   the same cells through libxlsxwriter
#                                            alone, in constant memory, the rows
#                                            read from the reference table
#   python3 xlsx_python.py ref.sqlite ...    xlsxwriter (python3-xlsxwriter) in
#                                            constant memory over the same rows
#   sqlite3 ref.sqlite 'select * from t'     the reading of those rows alone (what
#                                            the two above spend outside the writing)
# with their CPU time and peak memory, and prints a Markdown table, the
# ratio of de4 to the library alone (the median of the ratios of each run's
# pair) against the target of 1.25, the ratio to Python, and de4's peak
# memory against 32 MiB.  The columns (names, kinds, widths) come from
# `de4 fields --json`.  With --compare, the workbooks of the last run are
# read back with openpyxl and must hold the same cells (slow: minutes at
# 1M records).
#
# Environment: DE4_BENCH_DIR keeps the database between runs (default: a
# temporary directory, removed at the end); PYTHON names the interpreter
# with xlsxwriter and openpyxl (default: python3, else /usr/bin/python3).
#
# Exit status: 0 when the measurements ran (whatever the targets say), 1
# on a failure to build, generate, export, write or compare, 2 on a bad
# command line.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

records=1000000
runs=3
compare=0
bench_counts compare -- "$@"

need cmake sqlite3 /usr/bin/time awk

# Debian's xlsxwriter and openpyxl belong to the system's interpreter, which
# another python3 earlier in PATH may hide.
python=""
for candidate in "${PYTHON:-}" python3 /usr/bin/python3; do
  [ -n "$candidate" ] || continue
  if "$candidate" -c 'import xlsxwriter, openpyxl' 2>/dev/null; then
    python="$candidate"
    break
  fi
done
[ -n "$python" ] ||
  die "no python3 with xlsxwriter and openpyxl (scripts/install-deps.sh installs python3-xlsxwriter and python3-openpyxl)"

echo "== building de4, make_database and xlsx_library (release preset)" >&2
bench_build release de4 make_database xlsx_library
de4="$root/build/release/de4"
make_database="$root/build/release/bench/make_database"
library="$root/build/release/bench/xlsx_library"
"$de4" xlsx --help >/dev/null 2>&1 || die "this de4 has no xlsx command"
bench_places de4-xlsx-speed

bench_records_dir ref.sqlite
if [ ! -f "$dir/ref.sqlite" ]; then
  "$de4" sqlite "$dir/t.DBS" -o "$dir/ref.sqlite" --table t -q ||
    die "de4 sqlite could not export the database"
fi

# NAME:KIND:WIDTH per field, as de4 reads them.
mapfile -t columns < <("$de4" fields --json "$dir/t.DBS" 2>/dev/null | "$python" -c '
import json, sys
for field in json.load(sys.stdin)["fields"]:
    kind = {"integer": "integer", "number": "number", "date": "date", "time": "time"}
    print("%s:%s:%d" % (field["name"], kind.get(field["read_as"], "text"), field["display_width"]))
')
[ ${#columns[@]} -gt 0 ] || die "de4 fields --json gave no fields"

echo "== measuring, $runs run(s) each" >&2
for ((run = 1; run <= runs; ++run)); do
  measure de4 "$dir" "$de4" xlsx t.DBS -o "$work/de4.xlsx"
  measure library "$dir" "$library" ref.sqlite t "$work/lib.xlsx" t "${columns[@]}"
  measure python "$dir" "$python" "$root/bench/xlsx_python.py" ref.sqlite t "$work/python.xlsx" t \
    "${columns[@]}"
  measure sqlite3 "$dir" sqlite3 ref.sqlite 'select * from t'
done

for name in de4 library python sqlite3; do
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$name.runs"; then
    die "$name failed: $(tail -n 3 "$work/$name.err")"
  fi
done

if [ "$compare" = 1 ]; then
  echo "== comparing the workbooks' cells" >&2
  "$python" "$root/bench/xlsx_compare.py" "$work/de4.xlsx" "$work/lib.xlsx" >&2 ||
    die "de4 and xlsx_library wrote different cells"
  "$python" "$root/bench/xlsx_compare.py" "$work/lib.xlsx" "$work/python.xlsx" >&2 ||
    die "xlsx_library and xlsx_python.py wrote different cells"
fi

wall() { median "$work/$1.runs" 1; }
cpu() { median "$work/$1.runs" 2; }
rss() { median "$work/$1.runs" 3; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# The ratio of each run's pair, then their median.
paired() { paste -d ' ' "$work/$1.runs" "$work/$2.runs" | awk '{ print $1 / $5 }' | median; }

echo
echo "| $records records | wall (s, median of $runs) | CPU (s) | peak RSS (MiB) | workbook (MiB) |"
echo "|---|---:|---:|---:|---:|"
for name in de4 library python sqlite3; do
  case "$name" in
    de4) label="de4 xlsx"; book="$work/de4.xlsx" ;;
    library) label="libxlsxwriter alone (bench/xlsx_library, rows from SQLite)"; book="$work/lib.xlsx" ;;
    python) label="python3-xlsxwriter, constant memory, rows from SQLite"; book="$work/python.xlsx" ;;
    sqlite3) label="sqlite3: reading the rows alone"; book="" ;;
  esac
  size="-"
  [ -z "$book" ] || size="$(mib "$(($(stat -c %s -- "$book") / 1024))")"
  printf '| %s | %.3f | %.2f | %s | %s |\n' "$label" "$(wall "$name")" "$(cpu "$name")" \
    "$(mib "$(rss "$name")")" "$size"
done
echo
echo "de4 / library, each run: $(paste -d ' ' "$work/de4.runs" "$work/library.runs" |
  awk '{ printf "%s%.3f", (NR > 1 ? " " : ""), $1 / $5 }')"
awk -v r="$(paired de4 library)" -v p="$(paired de4 python)" -v k="$(rss de4)" 'BEGIN {
  printf "de4 xlsx / libxlsxwriter alone: %.3f (paired median; target <= 1.25: %s)\n", r,
         r <= 1.25 ? "PASS" : "FAIL"
  printf "de4 xlsx / python3-xlsxwriter: %.3f (paired median)\n", p
  printf "de4 xlsx peak RSS: %.1f MiB (target < 32 MiB: %s)\n", k / 1024, k < 32 * 1024 ? "PASS" : "FAIL"
}'
