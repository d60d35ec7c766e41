#!/usr/bin/env bash
# de4.exe under wine next to the Linux de4, on the same database of
# 1,000,000 records: `de4 csv DB -o rows.csv`, paired and interleaved, the
# median of N runs (default 3) of each, and their ratio; the outputs must be
# the same bytes.
#
#   bash bench/windows_csv.sh [--runs N] [--records N]
#
# Builds de4 and make_database in the release preset and de4.exe in the
# windows preset first.  DE4_BENCH_DIR keeps the database between runs
# (default: a temporary directory, removed at the end).
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

runs=3
records=1000000
bench_counts -- "$@"

need cmake wine wineserver /usr/bin/time
cd "$root"
bench_build release de4 make_database
bench_build windows de4filter de4
bench_places de4-windows-csv
dir=$data_dir
db=$dir/windows$records.DBS
[ -f "$db" ] || build/release/bench/make_database --records "$records" "$db" >/dev/null

export LC_ALL=C.UTF-8 WINEPREFIX=$root/build/windows/wineprefix-bench WINEARCH=win32 \
       WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# A wine server kept running, as it is for a user's every run after the first.
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -p 60 2>/dev/null || true

for _ in $(seq "$runs"); do
  measure linux "$root" build/release/de4 csv -q "$db" -o "$dir/linux.csv"
  measure wine "$root" wine build/windows/de4.exe csv -q "$db" -o "$dir/wine.csv"
done
wineserver -k 2>/dev/null || true
for side in linux wine; do
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$side.runs"; then
    die "de4 ($side) failed: $(tail -n 3 "$work/$side.err")"
  fi
done
cmp -s "$dir/linux.csv" "$dir/wine.csv" || die "de4.exe wrote other bytes than de4"

linux=$(printf '%.2f' "$(median "$work/linux.runs" 1)")
windows=$(printf '%.2f' "$(median "$work/wine.runs" 1)")
size=$(stat -c %s "$dir/linux.csv")
echo "de4 csv of $records records ($size bytes of CSV), median of $runs:"
echo "  Linux de4:         $linux s"
echo "  de4.exe (wine):    $windows s"
awk -v a="$windows" -v b="$linux" 'BEGIN {printf "  ratio wine/Linux:  %.2f\n", (b > 0 ? a / b : 0)}'
