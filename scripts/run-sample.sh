#!/usr/bin/env bash
# Builds de4 and the filter in the release preset, then shows the bundled
# sample database and prints it as CSV.  DE4_BUILD_DIR picks another build
# directory than the preset's build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=${DE4_BUILD_DIR:-build/release}

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target de4 de4filter

echo "== de4 show samples/CUSTOMER.DBS"
"$build/de4" show samples/CUSTOMER.DBS
echo
echo "== de4 csv samples/CUSTOMER.DBS"
"$build/de4" csv samples/CUSTOMER.DBS
