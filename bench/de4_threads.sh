#!/usr/bin/env bash
# Two builds of de4 side by side, paired and interleaved with the sqlite3
# program: `de4 csv` against `sqlite3 -csv` and `de4 sqlite` against
# `sqlite3 .import`, on generated databases.  Made to hold a de4 that reads
# on one thread against one that hands the records to a second (or any two
# builds against each other).
#
#   bash bench/de4_threads.sh BEFORE_DE4 AFTER_DE4 [--runs N] [--sizes "100MiB 1GiB"]
#
# The databases are made with the release build's make_database (built
# when missing) in $DE4_BENCH_DIR (default: a temporary directory, removed
# at the end), with their reference table and CSV made by AFTER_DE4.
# Prints, per size and command, the medians of N runs (default 3) of the
# wall time, the CPU time (user + system) and the peak RSS, and the ratio
# of each de4's wall time to its sqlite3 pair's and AFTER's to BEFORE's.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

[ $# -ge 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 2; }
before="$(realpath -- "$1")"
after="$(realpath -- "$2")"
shift 2
runs=3
sizes="100MiB 1GiB"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --sizes) sizes="$2"; shift ;;
    *) echo "de4_threads: unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$runs" in ''|*[!0-9]*|0) die "--runs needs a whole number of at least 1" ;; esac
for tool in "$before" "$after"; do [ -x "$tool" ] || die "no de4 at $tool"; done
need sqlite3 /usr/bin/time awk
bench_make_database
bench_places de4-threads

for size in $sizes; do
  dir="$data_dir/$size"
  [ -f "$dir/ref.sqlite" ] && [ -f "$dir/rows.csv" ] && continue
  echo "== $size: generating into $dir" >&2
  mkdir -p -- "$dir"
  "$make_database" --data-bytes "$size" "$dir/t.DBS" >"$dir/made.txt" || die "make_database failed"
  rm -f -- "$dir/ref.sqlite"
  "$after" sqlite "$dir/t.DBS" -o "$dir/ref.sqlite" 2>/dev/null || die "de4 sqlite failed"
  "$after" csv "$dir/t.DBS" -o "$dir/rows.csv" 2>/dev/null || die "de4 csv failed"
done

# measure and median: bench_setup.sh; a runs file holds
# "wall_s cpu_s peak_rss_kib exit_status" per run.
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for size in $sizes; do
  dir="$data_dir/$size"
  for ((run = 1; run <= runs; run++)); do
    echo "== $size: run $run of $runs" >&2
    # The three take turns at each place, so that none always follows the
    # same one (a database just written and removed costs the next run's
    # syncs more than no database).
    sides=(before after peer)
    order=("${sides[@]:run % 3}" "${sides[@]:0:run % 3}")
    for side in "${order[@]}"; do
      case "$side" in
        before) measure "$size.csv.before" "$dir" "$before" csv t.DBS ;;
        after) measure "$size.csv.after" "$dir" "$after" csv t.DBS ;;
        peer) measure "$size.csv.sqlite3" "$dir" sqlite3 -csv ref.sqlite 'select * from t' ;;
      esac
    done
    ln -sf -- "$dir/rows.csv" "$work/rows.csv"
    for side in "${order[@]}"; do
      rm -f -- "$work/out.db" "$work/out.db-journal"
      case "$side" in
        before) measure "$size.sqlite.before" "$work" "$before" sqlite "$dir/t.DBS" -o out.db ;;
        after) measure "$size.sqlite.after" "$work" "$after" sqlite "$dir/t.DBS" -o out.db ;;
        peer) measure "$size.sqlite.sqlite3" "$work" sqlite3 out.db '.import --csv rows.csv t' ;;
      esac
    done
    rm -f -- "$work/out.db"
  done
done

echo
echo "de4 before: $before"
echo "de4 after:  $after"
echo "medians of $runs run(s), paired and interleaved; load average $load_before at the start," \
     "$(cut -d' ' -f1-3 /proc/loadavg) at the end; $(nproc) cores"
echo
echo "| data | command | wall | CPU (user+sys) | peak RSS | wall / sqlite3's | after / before |"
echo "|---|---|---|---|---|---|---|"
for size in $sizes; do
  for cmd in csv sqlite; do
    peer_wall="$(median "$work/$size.$cmd.sqlite3.runs" 1)"
    before_wall="$(median "$work/$size.$cmd.before.runs" 1)"
    for side in before after sqlite3; do
      file="$work/$size.$cmd.$side.runs"
      failed="$(awk '$4 != 0 { n++ } END { print n + 0 }' "$file")"
      wall="$(median "$file" 1)"
      cpu="$(median "$file" 2)"
      rss="$(median "$file" 3)"
      case "$side-$cmd" in
        sqlite3-csv) label="sqlite3 -csv" ;;
        sqlite3-sqlite) label="sqlite3 .import" ;;
        *) label="de4 $cmd ($side)" ;;
      esac
      ratio=""
      change=""
      if [ "$side" != sqlite3 ]; then
        ratio="$(awk -v a="$wall" -v b="$peer_wall" 'BEGIN { if (b > 0) printf "%.2fx", a / b }')"
        change="$(awk -v a="$wall" -v b="$before_wall" 'BEGIN { if (b > 0) printf "%.2fx", a / b }')"
      fi
      [ "$failed" = 0 ] || label="$label (failed $failed times: $(tail -n 1 "$work/$size.$cmd.$side.err"))"
      printf '| %s | %s | %.3f s | %.2f s | %.1f MiB | %s | %s |\n' "$size" "$label" "$wall" "$cpu" \
        "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio" "$change"
    done
  done
done
