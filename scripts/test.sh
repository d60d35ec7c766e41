#!/usr/bin/env bash
# Builds and runs the whole test suite: the sanitizer build, then the
# release build, the hand-off between threads under ThreadSanitizer, the
# workbooks read back by LibreOffice, then the Windows module under wine.
#
# The SQL tests load their dumps into PostgreSQL: when no server is named
# (PGHOST unset) and PostgreSQL is installed, a throwaway cluster of its own
# serves them (scripts/pg-cluster.sh with) and goes away however the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${DE4_PG_SERVED:-}" ] || exec bash scripts/pg-cluster.sh with bash scripts/test.sh "$@"
jobs=$(nproc 2>/dev/null || echo 2)

for preset in dev release; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The hand-off between the reading and the writing thread under
# ThreadSanitizer: its own tests and the export pipeline's, built alone.
echo "== tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
# The workbooks of de4 xlsx read back by LibreOffice, where it is installed.
bash scripts/xlsx-libreoffice-check.sh
# The Python module in a tree without de4.
bash scripts/nocli-test.sh
bash scripts/windows-test.sh
