#!/usr/bin/env bash
# A directory of forms exported at once next to a shell loop of one de4 run
# per form, the way a user would do it without directories.
#
#   bash bench/directory_export.sh [--forms N] [--records N] [--runs N]
#
# Builds de4 and make_database in the release preset, writes N forms
# (default 200) of N records each (default 2000), named in mixed case with
# their data files in lower case, and measures, interleaved, the median
# wall time of N runs (default 3) of
#   de4 csv DIR --output-dir out/       vs  for f in DIR/*.DBS; do de4 csv "$f" -o ...; done
#   de4 list DIR
# and the median peak memory of each de4 run.  Prints a Markdown table.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

forms=200 records=2000 runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --forms) forms=$2; shift 2 ;;
    --records) records=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/directory_export.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

need /usr/bin/time awk
bench_build release de4 make_database
de4="$root/build/release/de4"
bench_places de4-directory-export

mkdir -p "$work/db"
"$root/build/release/bench/make_database" --records "$records" "$work/one.DBS" >/dev/null
for i in $(seq 1 "$forms"); do
  name=$(printf 'Form%03d' "$i")
  cp "$work/one.DBS" "$work/db/$name.DBS"
  cp "$work/one.dbm" "$work/db/${name,,}.dbm"  # the data file's name in lower case
done

# One de4 run per form, as a shell loop does it.
loop=(bash -c 'mkdir -p "$1/loop"
  for f in "$1"/db/*.DBS; do
    "$0" -q csv "$f" -o "$1/loop/$(basename "${f%.*}").csv"
  done' "$de4" "$work")

for _ in $(seq 1 "$runs"); do
  measure at-once "$work" "$de4" -q csv "$work/db" --output-dir "$work/out"
  measure one-by-one "$work" "${loop[@]}"
  measure listing "$work" "$de4" list "$work/db"
done

seconds() { printf '%.2f' "$(median "$work/$1.runs" 1)"; }
peak() { median "$work/$1.runs" 3; }
echo "| $forms forms of $records records | median of $runs (s) | peak memory (KiB) |"
echo "|---|---|---|"
echo "| de4 csv DIR --output-dir out/ | $(seconds at-once) | $(peak at-once) |"
echo "| shell loop of de4 csv FILE -o | $(seconds one-by-one) | (one run each) |"
echo "| de4 list DIR | $(seconds listing) | $(peak listing) |"
