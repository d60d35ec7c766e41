# What the de4 benchmark scripts share; sourced by them after `set -euo
# pipefail`, with `root` the project's root and a `die` of their own.
#
#   bench_make_database sets make_database to the release build's, built
#                       when missing.
#   bench_places NAME   sets data_dir ($DE4_BENCH_DIR when set, kept; else a
#                       temporary directory named after NAME) and work (a
#                       scratch directory in it); both temporary ones are
#                       removed when the script exits, with any directory
#                       the script adds to the cleanup array.

cleanup=()
bench_on_exit() {
  local d
  for d in "${cleanup[@]}"; do rm -rf -- "$d"; done
}
trap bench_on_exit EXIT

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
  (cd "$root" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j4 --target make_database >/dev/null) ||
    die "could not build make_database"
}
