#!/usr/bin/env bash
# What --deleted include costs per record: de4 csv of the same form with
# the deleted records passed over (the default) and with them included,
# paired and interleaved, the time divided by the records each writes.
#
#   bash bench/deleted_cost.sh [--records N] [--runs N]
#
# Builds de4 and make_database in the release preset, generates a database
# of N records (default 1000000; make_database deletes some of them), then
# measures medians of the runs (default 5) of
#   de4 csv t.DBS                        the default: deleted records skipped
#   de4 csv t.DBS --deleted include      every slot, with the _deleted column
# both with the defaults (the first read included) and with the values as
# stored (--numbers stored --dates stored --encoding cp437), and prints the
# time per record of each and the ratio against the target of 1.1.
#
# Environment: DE4_BENCH_DIR keeps the database between runs (default: a
# temporary directory, removed at the end).
#
# Exit status: 0 when the measurements ran (whatever the target says), 1
# on a failure to build or generate, 2 on a bad command line.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

records=1000000
runs=5
bench_counts -- "$@"

need cmake /usr/bin/time awk

echo "== building de4 and make_database (release preset)" >&2
bench_build release de4 make_database
de4="$root/build/release/de4"
make_database="$root/build/release/bench/make_database"
bench_places de4-deleted-cost

bench_records_dir
# "N records, L live, D deleted, ..."
live=$(awk '{ print $3 }' "$dir/made.txt")
all=$(awk '{ print $1 }' "$dir/made.txt")

stored=(--numbers stored --dates stored --encoding cp437)
echo "== measuring, $runs run(s) each" >&2
for ((run = 1; run <= runs; ++run)); do
  measure skip "$dir" "$de4" csv t.DBS -q
  measure include "$dir" "$de4" csv t.DBS -q --deleted include
  measure skip_stored "$dir" "$de4" csv t.DBS -q "${stored[@]}"
  measure include_stored "$dir" "$de4" csv t.DBS -q "${stored[@]}" --deleted include
done
for name in skip include skip_stored include_stored; do
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$name.runs"; then
    die "$name failed: $(tail -n 3 "$work/$name.err")"
  fi
done

wall() { median "$work/$1.runs" 1; }
echo
echo "| $records slots ($live live) | wall (s, median of $runs) | records written | ns per record |"
echo "|---|---:|---:|---:|"
row() {
  awk -v label="$1" -v w="$(wall "$2")" -v n="$3" \
    'BEGIN { printf "| %s | %.3f | %d | %.1f |\n", label, w, n, 1e9 * w / n }'
}
row "de4 csv (defaults)" skip "$live"
row "de4 csv --deleted include" include "$all"
row "de4 csv, values as stored" skip_stored "$live"
row "de4 csv, values as stored, --deleted include" include_stored "$all"
echo
for pair in "defaults:skip:include" "values as stored:skip_stored:include_stored"; do
  IFS=: read -r label base with <<<"$pair"
  awk -v label="$label" -v b="$(wall "$base")" -v i="$(wall "$with")" -v l="$live" -v a="$all" 'BEGIN {
    r = (i / a) / (b / l)
    printf "%s: --deleted include per record / the default per record: %.3f (target <= 1.1: %s)\n",
           label, r, r <= 1.1 ? "PASS" : "FAIL"
  }'
done
