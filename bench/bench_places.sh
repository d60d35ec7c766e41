# Where the de4 benchmark scripts keep their databases and scratch files;
# sourced by them after `set -euo pipefail`.
#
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
