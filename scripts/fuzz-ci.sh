#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (fuzz/fuzz_*.cpp, one
# target per file, named after it) for a bounded time on its seeds, with a
# few workers, in a throwaway working corpus.  Any finding (crash, sanitizer
# report, leak, timeout, out of memory) fails the run, and the log shows the
# reproducer's path, its bytes in base64 and the command that replays it,
# so that the log alone is enough to reproduce it.
#
# Seeds of a target: fuzz/corpus/ (the packed documents of
# tests/support/document_driver.h), the folder fuzz/corpus/TARGET/ when it
# exists, every input in tests/regressions/, and each bundled sample in
# samples/, packed the same way.  None of them is written.
#
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_WORKERS   parallel fuzzing processes per target (default 4)
#   FUZZ_TIMEOUT   seconds one input may take (default 10)
#   FUZZ_TARGETS   space-separated target names instead of all of them
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
workers=${FUZZ_WORKERS:-4}
per_input=${FUZZ_TIMEOUT:-10}
build=build/fuzz

fail() { echo "fuzz: FAILED: $*" >&2; exit 1; }

for value in "$seconds" "$workers" "$per_input"; do
  [[ "$value" =~ ^[1-9][0-9]*$ ]] || fail "FUZZ_SECONDS, FUZZ_WORKERS and FUZZ_TIMEOUT take a positive number, not '$value'"
done

# The probe links into a scratch directory: a linker run as root must never
# be handed a device as its output.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' |
  clang++ -fsanitize=fuzzer -x c++ - -o "$probe_dir/probe" >/dev/null 2>&1 ||
  fail "clang++ cannot build a libFuzzer program (install clang and libclang-rt-14-dev: DE4_FUZZ=1 bash scripts/install-deps.sh)"

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    name=${source##*/}
    targets+=("${name%.cpp}")
  done
fi
[ ${#targets[@]} -gt 0 ] || fail "no fuzz targets (fuzz/fuzz_*.cpp)"

start=$SECONDS
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$workers" --target "${targets[@]}"
echo "fuzz: built ${targets[*]} ($((SECONDS - start)) s)"

# The working corpora and the findings, one folder per target; wiped first.
work=$PWD/$build/run
rm -rf "$work"
mkdir -p "$work"

# Prints a finding so that it can be rebuilt from the log: its path, size,
# the bytes in base64 and the replay command.
show_finding() {
  local target=$1 file=$2
  echo "---- finding of $target: $file ($(stat -c %s "$file") bytes)"
  echo "---- base64 (decode with: base64 -d > input <<'EOF' ... EOF):"
  base64 -w 76 "$file"
  echo "---- replay: $PWD/$build/fuzz/$target input"
  echo "---- keep it: tests/regressions/NAME_OF_WHAT_IT_BROKE (the replay test picks it up)"
}

# A packed document of a plain host: three header bytes of 0, the
# definition file's length (16 bits, little-endian), both files.
pack_sample() {
  local definition=$1 data=$2 out=$3 length
  length=$(stat -c %s "$definition")
  [ "$length" -le 65535 ] || return 0
  printf "\\x00\\x00\\x00\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8)))" >"$out"
  cat "$definition" "$data" >>"$out"
}

findings=0
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  [ -x "$binary" ] || fail "$binary was not built (is fuzz/$target.cpp in fuzz/CMakeLists.txt?)"
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/findings"
  for seeds in fuzz/corpus "fuzz/corpus/$target" tests/regressions; do
    [ -d "$seeds" ] || continue
    find "$seeds" -maxdepth 1 -type f -exec cp -t "$dir/corpus" {} +
  done
  for definition in samples/*.DBS; do
    for data in "${definition%.DBS}.dbm" "${definition%.DBS}.DBM"; do
      [ -f "$data" ] || continue
      stem=${definition##*/}
      pack_sample "$definition" "$data" "$dir/corpus/sample_${stem%.DBS}"
      break
    done
  done

  echo "== fuzz $target: ${seconds} s, $workers workers, $(ls "$dir/corpus" | wc -l) seeds"
  limits=(-timeout="$per_input" -rss_limit_mb=2048 -max_len=16384
          -artifact_prefix="$dir/findings/")
  # Every seed once, in this process first: the forked run starts from a
  # merge that leaves out a seed that fails, where it may go unreported.
  # The outer limits only guard against a fuzzer that does not stop.
  status=0
  timeout -k 10 $((per_input * 10 + 120)) "$binary" -runs=0 "${limits[@]}" \
    "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    timeout -k 10 $((seconds + per_input + 120)) "$binary" \
      -fork="$workers" -max_total_time="$seconds" "${limits[@]}" \
      -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 -print_final_stats=1 \
      "$dir/corpus" >>"$dir/log" 2>&1 || status=$?
  fi

  # The smallest findings first: they are the easiest to read.
  found=()
  while IFS= read -r file; do found+=("$file"); done \
    < <(find "$dir/findings" -type f -printf '%s %p\n' | sort -n | cut -d' ' -f2-)
  if [ "$status" -eq 0 ] && [ ${#found[@]} -eq 0 ]; then
    echo "fuzz $target: no finding; $(grep -E '^#[0-9]+: cov:' "$dir/log" | tail -n 1 || true)"
    continue
  fi

  findings=$((findings + 1))
  echo "fuzz $target: FINDING (exit status $status); the fuzzer's last words:"
  grep -vE '^(#[0-9]+[: ]|INFO: )' "$dir/log" | tail -n 60 || true
  [ "$status" -ne 124 ] || echo "fuzz $target: the fuzzer did not stop in time"
  for file in "${found[@]:0:3}"; do show_finding "$target" "$file"; done
  [ ${#found[@]} -le 3 ] || echo "---- and $((${#found[@]} - 3)) more in $dir/findings"
  [ ${#found[@]} -gt 0 ] || echo "---- no reproducer was written; the whole log is $dir/log"
done

[ "$findings" -eq 0 ] || fail "$findings of ${#targets[@]} fuzz targets found a fault"
echo "fuzz: ${#targets[@]} targets, no finding ($((SECONDS - start)) s)"
