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
# and the peak memory of each de4 run.  Prints a Markdown table.
set -euo pipefail
export LC_ALL=C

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

root=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset release >/dev/null
cmake --build --preset release -j6 --target de4 make_database >/dev/null
de4="$root/build/release/de4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/db"
"$root/build/release/bench/make_database" --records "$records" "$work/one.DBS" >/dev/null
for i in $(seq 1 "$forms"); do
  name=$(printf 'Form%03d' "$i")
  cp "$work/one.DBS" "$work/db/$name.DBS"
  cp "$work/one.dbm" "$work/db/${name,,}.dbm"  # the data file's name in lower case
done

seconds() {  # wall seconds of "$@", its output thrown away
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]}'; }

loop() {
  mkdir -p "$work/loop"
  for f in "$work"/db/*.DBS; do
    "$de4" -q csv "$f" -o "$work/loop/$(basename "${f%.*}").csv"
  done
}

declare -a at_once one_by_one listing
for _ in $(seq 1 "$runs"); do
  at_once+=("$(seconds "$de4" -q csv "$work/db" --output-dir "$work/out")")
  one_by_one+=("$(seconds loop)")
  listing+=("$(seconds "$de4" list "$work/db")")
done
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

echo "| $forms forms of $records records | median of $runs (s) | peak memory (KiB) |"
echo "|---|---|---|"
echo "| de4 csv DIR --output-dir out/ | $(printf '%s\n' "${at_once[@]}" | median) | $(peak "$de4" -q csv "$work/db" --output-dir "$work/out") |"
echo "| shell loop of de4 csv FILE -o | $(printf '%s\n' "${one_by_one[@]}" | median) | (one run each) |"
echo "| de4 list DIR | $(printf '%s\n' "${listing[@]}" | median) | $(peak "$de4" list "$work/db") |"
