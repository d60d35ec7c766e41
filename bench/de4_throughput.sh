#!/usr/bin/env bash
# de4's throughput and memory next to the sqlite3 program over the same rows.
#
#   bash bench/de4_throughput.sh [--quick] [--runs N]
#
# Builds de4 and make_database in the release preset, generates a database
# of about 10 MiB and one of about 1 GiB of data file, exports the rows once
# with `de4 sqlite` (the reference table t) and with `de4 csv` (rows.csv),
# then measures, paired and interleaved, medians of N runs (default 3):
#   de4 csv t.DBS > /dev/null           vs  sqlite3 -csv ref.sqlite 'select * from t'
#   de4 sqlite t.DBS -o out.db          vs  sqlite3 out.db '.import --csv rows.csv t'
# and the peak memory of every de4 command at both sizes (tsv, json,
# json --lines, sql, show besides), and a directory of 16 forms of the
# smaller size written with `de4 csv DIR --output-dir OUT`, with -j 1 and
# -j 4 when this de4 offers -j.  It prints a Markdown table and the targets
# with PASS or FAIL.  --quick: 10 MiB only, one run (a smoke run).
#
# Environment:
#   DE4_BENCH_DIR   where the databases are kept between runs (default: a
#                   temporary directory, removed at the end)
#   DE4_BENCH_SIZES the data file sizes, smallest first (default: "10MiB
#                   1GiB"; --quick: the first)
#   DE4_BENCH_MEMORY_LIMIT_MIB
#                   address-space limit for every measured command (default:
#                   10240, or less when the machine has less free memory); a
#                   command that reaches it is reported as failed
#
# Exit status: 0 when the measurements ran (whatever the targets say), 1 on
# a failure to build, generate or export, 2 on a bad command line.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'
}

runs=3
quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; runs=1 ;;
    --runs)
      [ $# -ge 2 ] || { echo "de4_throughput: --runs needs a number" >&2; exit 2; }
      runs="$2"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "de4_throughput: unknown argument: $1 (--help tells more)" >&2; exit 2 ;;
  esac
  shift
done
case "$runs" in
  ''|*[!0-9]*|0) echo "de4_throughput: --runs needs a whole number of at least 1" >&2; exit 2 ;;
esac

need cmake sqlite3 /usr/bin/time sha256sum awk

# --- build -----------------------------------------------------------------
echo "== building de4 and make_database (release preset)" >&2
bench_build release de4 make_database
de4="$root/build/release/de4"
make_database="$root/build/release/bench/make_database"
[ -x "$de4" ] || die "no de4 at $de4"
[ -x "$make_database" ] || die "no make_database at $make_database"

# --- places ----------------------------------------------------------------
bench_places de4-bench-data

# Address-space limit for the measured commands, in KiB for ulimit -v.
available_mib=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
limit_mib="${DE4_BENCH_MEMORY_LIMIT_MIB:-}"
if [ -z "$limit_mib" ]; then
  limit_mib=10240
  if [ -n "$available_mib" ] && [ $((available_mib - 2048)) -lt "$limit_mib" ]; then
    limit_mib=$((available_mib - 2048))
  fi
  [ "$limit_mib" -ge 256 ] || die "too little free memory to measure ($available_mib MiB available)"
fi
case "$limit_mib" in
  ''|*[!0-9]*) die "DE4_BENCH_MEMORY_LIMIT_MIB must be a whole number of MiB" ;;
esac
[ "$limit_mib" -ge 16 ] || die "a memory limit of $limit_mib MiB leaves nothing to measure"
limit_kib=$((limit_mib * 1024))
measure_limit_kib=$limit_kib

# --- databases -------------------------------------------------------------
# The generator's sources decide the bytes; a cached database is used again
# only when they and the size asked for are the same.
generator_digest="$(cd "$root" && cat bench/bench_database.h bench/bench_database.cpp \
  bench/make_database.cpp tests/support/database_builder.h \
  tests/support/database_builder.cpp | sha256sum | cut -d' ' -f1)"

# prepare SIZE: makes $data_dir/SIZE/{t.DBS,t.dbm,made.txt,ref.sqlite,rows.csv}
prepare() {
  local size="$1"
  local dir="$data_dir/$size"
  local stamp="size $size generator $generator_digest"
  if [ -f "$dir/stamp" ] && [ "$(cat -- "$dir/stamp")" = "$stamp" ] &&
     [ -f "$dir/ref.sqlite" ] && [ -f "$dir/rows.csv" ]; then
    echo "== $size: using the database in $dir" >&2
    return 0
  fi
  echo "== $size: generating into $dir" >&2
  rm -rf -- "$dir"
  mkdir -p -- "$dir"
  "$make_database" --data-bytes "$size" "$dir/t.DBS" >"$dir/made.txt" ||
    die "make_database failed for $size"
  echo "== $size: reference table (de4 sqlite) and rows.csv (de4 csv)" >&2
  ( ulimit -v "$limit_kib"; exec "$de4" sqlite "$dir/t.DBS" -o "$dir/ref.sqlite" ) \
      2>"$dir/ref.err" ||
    die "de4 sqlite could not export the $size database: $(tail -n 3 "$dir/ref.err")"
  ( ulimit -v "$limit_kib"; exec "$de4" csv "$dir/t.DBS" -o "$dir/rows.csv" ) \
      2>"$dir/rows.err" ||
    die "de4 csv could not export the $size database: $(tail -n 3 "$dir/rows.err")"
  local live rows
  live="$(awk '{ print $3 }' "$dir/made.txt")"
  rows="$(sqlite3 "$dir/ref.sqlite" 'select count(*) from t')"
  [ "$rows" = "$live" ] ||
    die "the reference table of $size holds $rows rows, the database $live live records"
  printf '%s\n' "$stamp" >"$dir/stamp"
}

# --- measuring -------------------------------------------------------------
# measure (bench_setup.sh), under the memory limit: $work/NAME.runs holds
# "wall_s cpu_s peak_rss_kib exit_status" per run.

# summary NAME: "median_wall_s median_rss_kib failed_runs", or "- - -".
summary() {
  local file="$work/$1.runs"
  [ -f "$file" ] || { echo "- - -"; return 0; }
  echo "$(median "$file" 1) $(median "$file" 3) $(awk '$4 != 0 { n++ } END { print n + 0 }' "$file")"
}

# What this de4 offers: a command is there when `de4 --help` lists it.
help_text="$("$de4" --help 2>&1 || true)"
has_command() {
  printf '%s\n' "$help_text" | grep -Eq "^[[:space:]]+$1([[:space:]]|$)"
}
has_json_lines() {
  local text
  text="$("$de4" json --help 2>&1 || true)"
  printf '%s\n' "$text" | grep -q -- '--lines'
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
read -r -a sizes <<<"${DE4_BENCH_SIZES:-10MiB 1GiB}"
[ "${#sizes[@]}" -ge 1 ] || die "DE4_BENCH_SIZES names no size"
[ "$quick" = 1 ] && sizes=("${sizes[0]}")
small="${sizes[0]}"
big="${sizes[${#sizes[@]} - 1]}"

notes=()
for size in "${sizes[@]}"; do
  prepare "$size"
done

# Extra commands whose memory is measured, besides csv and sqlite.
extra_names=()
extra_args=()
for cmd in tsv json sql show; do
  if has_command "$cmd"; then
    extra_names+=("$cmd"); extra_args+=("$cmd")
  else
    notes+=("de4 $cmd: skipped, this de4 has no such command")
  fi
done
if has_command json && has_json_lines; then
  extra_names+=("json-lines"); extra_args+=("json --lines")
else
  notes+=("de4 json --lines: skipped, this de4 has no such option")
fi

for size in "${sizes[@]}"; do
  dir="$data_dir/$size"
  echo "== $size: $(cat -- "$dir/made.txt")" >&2
  for ((run = 1; run <= runs; run++)); do
    echo "== $size: run $run of $runs" >&2
    # Alternate which of a pair goes first.
    if [ $((run % 2)) = 1 ]; then order=(a b); else order=(b a); fi
    for side in "${order[@]}"; do
      if [ "$side" = a ]; then
        measure "$size.csv" "$dir" "$de4" csv t.DBS
      else
        measure "$size.sqlite3-csv" "$dir" sqlite3 -csv ref.sqlite 'select * from t'
      fi
    done
    for side in "${order[@]}"; do
      rm -f -- "$work/out.db" "$work/out.db-journal"
      if [ "$side" = a ]; then
        measure "$size.sqlite" "$work" "$de4" sqlite "$dir/t.DBS" -o out.db
      else
        ln -sf -- "$dir/rows.csv" "$work/rows.csv"
        measure "$size.sqlite3-import" "$work" sqlite3 out.db '.import --csv rows.csv t'
      fi
    done
  done
  for i in "${!extra_names[@]}"; do
    echo "== $size: de4 ${extra_args[$i]}" >&2
    read -r -a args <<<"${extra_args[$i]}"
    measure "$size.${extra_names[$i]}" "$dir" "$de4" "${args[0]}" t.DBS "${args[@]:1}"
  done
  rm -f -- "$work/out.db"
done

# A directory of 16 forms, each the smaller database under its own name
# (hard links: no more room taken), written one file per form.
has_jobs() {
  local text
  text="$("$de4" csv --help 2>&1 || true)"
  printf '%s\n' "$text" | grep -Eq -- '(^|[[:space:]])-j[ ,]'
}
forms="$data_dir/forms16"
rm -rf -- "$forms"
mkdir -p -- "$forms"
for ((i = 1; i <= 16; i++)); do
  name="$(printf 'F%02d' "$i")"
  ln -- "$data_dir/$small/t.DBS" "$forms/$name.DBS"
  ln -- "$data_dir/$small/t.dbm" "$forms/$name.dbm"
done
cleanup+=("$forms")
if has_jobs; then jobs_list=(1 4); else jobs_list=(""); fi
for ((run = 1; run <= runs; run++)); do
  for jobs in "${jobs_list[@]}"; do
    rm -rf -- "$work/forms-out"
    if [ -n "$jobs" ]; then
      measure "$small.forms-j$jobs" "$work" "$de4" csv "$forms" --output-dir forms-out -j "$jobs"
    else
      measure "$small.forms-j" "$work" "$de4" csv "$forms" --output-dir forms-out
    fi
  done
done
rm -rf -- "$work/forms-out"
[ -n "${jobs_list[0]}" ] || notes+=("de4 csv DIR --output-dir: -j 1 and -j 4 skipped, this de4 has no -j; measured once as it runs")

# --- report ----------------------------------------------------------------
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# "10MiB" -> "10 MiB"
human() { printf '%s\n' "$1" | sed -E 's/^([0-9]+)([KMG]iB)$/\1 \2/'; }

rows_for() {  # SIZE NAME LABEL PAIR
  local size="$1" name="$2" label="$3" pair="$4"
  local wall rss failed pwall pfailed _p ratio="" shown
  read -r wall rss failed <<<"$(summary "$size.$name")"
  [ "$wall" = - ] && return 0
  if [ -n "$pair" ]; then
    read -r pwall _p pfailed <<<"$(summary "$size.$pair")"
    if [ "$failed" = 0 ] && [ "$pfailed" = 0 ]; then
      ratio="$(awk -v a="$wall" -v b="$pwall" 'BEGIN { if (b > 0) printf "%.2fx", a / b }')"
    fi
  fi
  shown="$(awk -v w="$wall" 'BEGIN { printf "%.2f s", w }')"
  [ "$failed" -gt 0 ] && shown="failed in $failed of the runs"
  printf '| %s | %s | %s | %s MiB | %s |\n' \
    "$(human "$size")" "$label" "$shown" "$(mib "$rss")" "$ratio"
}

cpu="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
version="$(cd "$root" && git describe --always --dirty 2>/dev/null || echo unknown)"
echo
echo "de4 throughput, $(date -u '+%Y-%m-%d %H:%M UTC'), de4 at $version, $cpu,"
echo "medians of $runs run(s), paired and interleaved; memory limit $limit_mib MiB;"
echo "load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo
for size in "${sizes[@]}"; do
  echo "- $(human "$size"): $(sed 's/: .*//' "$data_dir/$size/made.txt"), 8 fields"
done
echo
echo "| data | command | median wall | peak RSS | ratio to its sqlite3 pair |"
echo "|---|---|---|---|---|"
for size in "${sizes[@]}"; do
  rows_for "$size" csv "de4 csv" sqlite3-csv
  rows_for "$size" sqlite3-csv "sqlite3 -csv 'select * from t'" ""
  rows_for "$size" sqlite "de4 sqlite -o out.db" sqlite3-import
  rows_for "$size" sqlite3-import "sqlite3 out.db '.import --csv rows.csv t'" ""
  for i in "${!extra_names[@]}"; do
    rows_for "$size" "${extra_names[$i]}" "de4 ${extra_args[$i]}" ""
  done
done
rows_for "$small" forms-j1 "de4 csv DIR (16 forms) --output-dir OUT -j 1" ""
rows_for "$small" forms-j4 "de4 csv DIR (16 forms) --output-dir OUT -j 4" forms-j1
rows_for "$small" forms-j "de4 csv DIR (16 forms) --output-dir OUT" ""
for note in "${notes[@]}"; do echo "- $note"; done

# Failed runs, with the last lines they wrote.
for file in "$work"/*.runs; do
  name="$(basename -- "$file" .runs)"
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$file"; then
    echo "- $(human "${name%%.*}") ${name#*.} failed (exit $(awk '$4 != 0 { s = $4 } END { print s }' "$file")):" \
         "$(tail -n 2 "$work/$name.err" | tr '\n' ' ')"
  fi
done

# --- targets ---------------------------------------------------------------
echo
echo "Targets:"
verdict() {  # CONDITION_HOLDS TEXT
  if [ "$1" = 1 ]; then echo "  PASS  $2"; else echo "  FAIL  $2"; fi
}
ratio_target() {  # SIZE NAME PAIR LIMIT TEXT
  local w rss f pw pf
  read -r w rss f <<<"$(summary "$1.$2")"
  read -r pw rss pf <<<"$(summary "$1.$3")"
  local ok
  ok="$(awk -v a="$w" -v b="$pw" -v l="$4" -v f="$f" -v pf="$pf" \
    'BEGIN { print (f == 0 && pf == 0 && b > 0 && a / b <= l) ? 1 : 0 }')"
  verdict "$ok" "$5 at $(human "$1"): $(awk -v a="$w" -v b="$pw" 'BEGIN { if (b > 0) printf "%.2fx", a / b }')"
}
for size in "${sizes[@]}"; do
  ratio_target "$size" csv sqlite3-csv 0.35 "de4 csv <= 0.35x sqlite3 -csv"
  ratio_target "$size" sqlite sqlite3-import 0.45 "de4 sqlite <= 0.45x sqlite3 .import"
done
if [ -n "${jobs_list[0]}" ]; then
  # At least 3 times faster with 4 jobs: at most a third of the time.
  ratio_target "$small" forms-j4 forms-j1 0.3334 "16 forms, -j 4 at least 3x faster than -j 1"
fi
de4_names=(csv sqlite "${extra_names[@]}")
for size in "${sizes[@]}"; do
  for name in "${de4_names[@]}"; do
    read -r w rss f <<<"$(summary "$size.$name")"
    ok="$(awk -v r="$rss" -v f="$f" 'BEGIN { print (f == 0 && r < 16 * 1024) ? 1 : 0 }')"
    verdict "$ok" "peak RSS of de4 $name at $(human "$size") < 16 MiB: $(mib "$rss") MiB"
  done
done
if [ "$quick" = 1 ]; then
  echo "  ----  the largest size within 2 MiB of the smallest: not measured (--quick)"
else
  for name in "${de4_names[@]}"; do
    read -r w small_rss f1 <<<"$(summary "$small.$name")"
    read -r w big_rss f2 <<<"$(summary "$big.$name")"
    ok="$(awk -v a="$small_rss" -v b="$big_rss" -v f="$((f1 + f2))" \
      'BEGIN { d = b - a; if (d < 0) d = -d; print (f == 0 && d <= 2048) ? 1 : 0 }')"
    verdict "$ok" "peak RSS of de4 $name, $(human "$big") within 2 MiB of $(human "$small"): $(mib "$small_rss") -> $(mib "$big_rss") MiB"
  done
fi
