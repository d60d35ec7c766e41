#!/bin/bash
# Regenerates reader/code_page_tables.cpp from this machine's iconv (glibc).
# Run by hand when a code page is added; the file is kept in the tree so
# that every build, with iconv or without, uses the same tables.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O1 -Wall -Wextra -Werror -o "$work/make_code_pages" \
  "$root/scripts/make_code_pages.cpp"
"$work/make_code_pages" >"$work/code_page_tables.cpp"
mv "$work/code_page_tables.cpp" "$root/reader/code_page_tables.cpp"
echo "wrote reader/code_page_tables.cpp"
