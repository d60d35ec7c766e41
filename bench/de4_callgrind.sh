#!/usr/bin/env bash
# Instructions per value of `de4 csv`, everything included (start-up, the
# filter, the host, the C library), counted by callgrind on a generated
# database of about 10 MiB of data file, for one or more builds of de4:
#
#   bash bench/de4_callgrind.sh [DE4...]     (default: build/release/de4)
#
# For each build it prints the instructions per value in all and their
# split by object: the filter module, de4 itself, and the libraries (the C
# library, the C++ library and the dynamic loader).  The database is made
# with the release build's make_database (built when missing) in
# $DE4_BENCH_DIR/callgrind (default: a temporary directory, removed at the
# end).  The outputs of all builds are compared: a build that writes other
# bytes is reported, and the script then exits with 1.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build/release/de4")
need valgrind callgrind_annotate awk cmp
for de4 in "${builds[@]}"; do [ -x "$de4" ] || die "no de4 at $de4"; done

bench_make_database
bench_places de4-callgrind
mkdir -p -- "$data_dir/callgrind"
db="$data_dir/callgrind/t.DBS"
[ -f "$db" ] || "$make_database" --data-bytes 10MiB "$db" >/dev/null || die "make_database failed"

# The values: records delivered times fields, as the first build counts them.
info="$("${builds[0]}" info "$db")" || die "de4 info failed"
records="$(awk '/^records:/ { print $2 }' <<<"$info")"
fields="$(awk '/^fields:/ { print $2 }' <<<"$info")"
[ -n "$records" ] && [ -n "$fields" ] || die "de4 info gave no record or field count"
values=$((records * fields))
echo "database: $db, $records records of $fields fields, $values values"
echo
echo "| de4 | in all | filter | de4 | libraries |"
echo "|---|---|---|---|---|"
status=0
n=0
for de4 in "${builds[@]}"; do
  n=$((n + 1))
  valgrind --tool=callgrind --callgrind-out-file="$work/$n.out" \
    "$de4" csv "$db" -o "$work/$n.csv" -q >/dev/null 2>"$work/$n.err" ||
    die "callgrind of $de4 failed: $(tail -n 3 "$work/$n.err")"
  if [ "$n" -gt 1 ] && ! cmp -s "$work/1.csv" "$work/$n.csv"; then
    echo "de4_callgrind: $de4 writes other bytes than ${builds[0]}" >&2
    status=1
  fi
  # Per object file: the lines of the profile end in [object].
  callgrind_annotate --threshold=100 "$work/$n.out" 2>/dev/null | awk -v v="$values" -v de4="$de4" '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
    /\[.*\]$/ {
      count = $1; gsub(",", "", count)
      object = $NF
      if (object ~ /de4filter/) filter += count
      else if (object ~ /\/de4\]$/ || object ~ /\/de4.exe\]$/) own += count
    }
    END {
      printf "| %s | %.1f | %.1f | %.1f | %.1f |\n", de4, total / v, filter / v, own / v,
             (total - filter - own) / v
    }'
done
exit "$status"
