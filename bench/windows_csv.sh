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

die() {
  echo "windows_csv: $*" >&2
  exit 1
}

runs=3
records=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?--runs needs a number}; shift ;;
    --records) records=${2:?--records needs a number}; shift ;;
    *) echo "windows_csv: unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

root="$(cd "$(dirname "$0")/.." && pwd)"
for tool in cmake wine wineserver /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/install-deps.sh with CI=true)"
done
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" --target de4 make_database >/dev/null
cmake --preset windows >/dev/null && cmake --build --preset windows -j "$jobs" >/dev/null

dir=${DE4_BENCH_DIR:-}
if [ -z "$dir" ]; then
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"
db=$dir/windows$records.DBS
[ -f "$db" ] || build/release/bench/make_database --records "$records" "$db" >/dev/null

export LC_ALL=C.UTF-8 WINEPREFIX=$root/build/windows/wineprefix-bench WINEARCH=win32 \
       WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# A wine server kept running, as it is for a user's every run after the first.
wine cmd /c exit >/dev/null 2>&1 || true
wineserver -p 60 2>/dev/null || true

seconds() {  # the elapsed seconds of a command, its output thrown away
  /usr/bin/time -f %e -o "$dir/time" "$@" >/dev/null 2>&1 || die "failed: $*"
  cat "$dir/time"
}
linux_times=() wine_times=()
for _ in $(seq "$runs"); do
  linux_times+=("$(seconds build/release/de4 csv -q "$db" -o "$dir/linux.csv")")
  wine_times+=("$(seconds wine build/windows/de4.exe csv -q "$db" -o "$dir/wine.csv")")
done
wineserver -k 2>/dev/null || true
cmp -s "$dir/linux.csv" "$dir/wine.csv" || die "de4.exe wrote other bytes than de4"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
linux=$(median "${linux_times[@]}")
windows=$(median "${wine_times[@]}")
size=$(stat -c %s "$dir/linux.csv")
echo "de4 csv of $records records ($size bytes of CSV), median of $runs:"
echo "  Linux de4:         $linux s"
echo "  de4.exe (wine):    $windows s"
awk -v a="$windows" -v b="$linux" 'BEGIN {printf "  ratio wine/Linux:  %.2f\n", (b > 0 ? a / b : 0)}'
