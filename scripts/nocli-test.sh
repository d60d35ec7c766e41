#!/usr/bin/env bash
# The Python module without the command-line program: configures the nocli
# preset (DE4_BUILD_CLI off), checks that it makes the module and no de4,
# builds it and runs its tests (those that run de4 skip themselves).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== nocli"
cmake --preset nocli >/dev/null
targets=$(cmake --build --preset nocli -- -t targets all)
if grep -q '^de4:' <<<"$targets"; then
  echo "nocli-test: de4 is built although DE4_BUILD_CLI is OFF" >&2
  exit 1
fi
if ! grep -q '^de4filter_python:' <<<"$targets"; then
  echo "nocli-test: the Python module is not part of the tree (pybind11 or python3-dev missing?)" >&2
  exit 1
fi
cmake --build --preset nocli -j "$jobs"
listed=$(ctest --preset nocli -N)
if ! grep -q ' python_tests$' <<<"$listed"; then
  echo "nocli-test: the tree has no python_tests" >&2
  exit 1
fi
ctest --preset nocli -j "$jobs"
