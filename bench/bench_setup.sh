# What the benchmark scripts share; each sources it right after
# `set -euo pipefail`:
#
#   . "$(dirname "$0")/bench_setup.sh"
#
# It sets root (the project's root), bench_name (the script's name, for its
# messages) and LC_ALL=C, and gives:
#
#   die MESSAGE...      MESSAGE on stderr after the script's name; exit 1
#   need TOOL...        dies unless every TOOL is installed
#   bench_build PRESET TARGET...
#                       configures PRESET and builds TARGETs in it (-j 4)
#   bench_make_database sets make_database to the release build's, built
#                       when missing
#   bench_places NAME   sets data_dir ($DE4_BENCH_DIR when set, kept; else a
#                       temporary directory named after NAME) and work (a
#                       scratch directory in it); both temporary ones are
#                       removed when the script exits, with any directory
#                       the script adds to the cleanup array
#   measure NAME DIR COMMAND...
#                       one run of COMMAND in DIR, its standard output to
#                       $measure_out (default /dev/null), its standard error
#                       to $work/NAME.err, under an address-space limit of
#                       $measure_limit_kib KiB when that is set; appends
#                       "wall_s cpu_s peak_rss_kib exit_status" to
#                       $work/NAME.runs.  The wall time is the shell's clock
#                       around the run, to the microsecond (time's own is to
#                       the hundredth of a second: too coarse at 10 MiB); the
#                       CPU time is user + system
#   bench_counts [FLAG...] -- ARGS...
#                       reads the script's command line: --records N and
#                       --runs N (whole numbers of at least 1) into records
#                       and runs, which the script sets to their defaults
#                       first; each --FLAG named before -- sets the variable
#                       FLAG to 1; -h and --help print the script's leading
#                       comment and exit 0; anything else exits 2
#   bench_records_dir [KEEP]
#                       sets dir to $data_dir/records-$records, where t.DBS
#                       holds $records records of make_database's (made.txt
#                       its line: "N records, L live, D deleted, ..."); made
#                       anew unless the file KEEP (default made.txt) is in it
#   median [FILE COLUMN]
#                       the median of the numbers on standard input, or of
#                       column COLUMN of FILE (a runs file); of an even count,
#                       the mean of the two in the middle

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_name="$(basename "$0" .sh)"
export LC_ALL=C

die() {
  echo "$bench_name: $*" >&2
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      die "$tool is missing (scripts/install-deps.sh installs it)"
  done
}

bench_counts() {
  local flags=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do flags+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local flag taken
  while [ $# -gt 0 ]; do
    case "$1" in
      --records | --runs)
        [ $# -ge 2 ] || { echo "$bench_name: $1 needs a number" >&2; exit 2; }
        case "$2" in
          '' | *[!0-9]* | 0) echo "$bench_name: $1 needs a whole number of at least 1" >&2; exit 2 ;;
        esac
        if [ "$1" = --records ]; then records="$2"; else runs="$2"; fi
        shift ;;
      -h | --help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
      *)
        taken=0
        for flag in "${flags[@]}"; do
          if [ "$1" = "--$flag" ]; then printf -v "$flag" 1; taken=1; fi
        done
        [ "$taken" = 1 ] || { echo "$bench_name: unknown argument: $1 (--help tells more)" >&2; exit 2; } ;;
    esac
    shift
  done
}

bench_records_dir() {
  local keep=${1:-made.txt}
  dir="$data_dir/records-$records"
  [ -f "$dir/$keep" ] && return 0
  echo "== generating $records records into $dir" >&2
  rm -rf -- "$dir"
  mkdir -p -- "$dir"
  "$make_database" --records "$records" "$dir/t.DBS" >"$dir/made.txt" || die "make_database failed"
}

cleanup=()
bench_on_exit() {
  local d
  for d in "${cleanup[@]}"; do rm -rf -- "$d"; done
}
trap bench_on_exit EXIT

bench_build() {
  local preset="$1"
  shift
  (cd "$root" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j 4 --target "$@" >/dev/null) ||
    die "could not build $* in the $preset preset"
}

bench_places() {
  if [ -n "${DE4_BENCH_DIR:-}" ]; then
    mkdir -p -- "$DE4_BENCH_DIR"
    data_dir="$(cd -- "$DE4_BENCH_DIR" && pwd)"
  else
    data_dir="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
    cleanup+=("$data_dir")
  fi
  work="$(mktemp -d "$data_dir/work.XXXXXX")"
  cleanup+=("$work")
}

bench_make_database() {
  make_database="$root/build/release/bench/make_database"
  [ -x "$make_database" ] && return
  bench_build release make_database
}

measure() {
  local name="$1" dir="$2"
  shift 2
  local timing="$work/time.out" status=0 start end
  rm -f -- "$timing"
  start=$EPOCHREALTIME
  ( cd -- "$dir" &&
    if [ -n "${measure_limit_kib:-}" ]; then ulimit -v "$measure_limit_kib"; fi &&
    exec /usr/bin/time -f '%U %S %M' -o "$timing" -- "$@" \
      >"${measure_out:-/dev/null}" 2>"$work/$name.err" ) || status=$?
  end=$EPOCHREALTIME
  # A command that could not start leaves no figures: 0 for them.
  awk -v s="$status" -v a="$start" -v b="$end" '
    { user = $1; sys = $2; rss = $3 }
    END { printf "%.4f %.2f %d %d\n", b - a, user + sys, rss, s }' \
    "$timing" 2>/dev/null >>"$work/$name.runs" ||
    printf '%.4f 0.00 0 %d\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
      "$status" >>"$work/$name.runs"
}

median() {
  if [ $# -eq 2 ]; then
    awk -v c="$2" '{ print $c }' "$1" | median
    return
  fi
  sort -g | awk '
    { v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
