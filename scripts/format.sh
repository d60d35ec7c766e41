#!/usr/bin/env bash
# Formats the tree's C and C++ sources with clang-format 14 (the layout is
# in .clang-format; include/ and examples/ keep 80 columns by their own).
#
#   bash scripts/format.sh           formats every file in place
#   bash scripts/format.sh --check   changes nothing; fails listing the
#                                    files that are not formatted
#
# Other versions of clang-format lay some lines out otherwise, so only 14
# (Debian 12's clang-format, from scripts/install-deps.sh) is taken;
# CLANG_FORMAT names another binary of that version.
set -euo pipefail
cd "$(dirname "$0")/.."

# Left as they are: written by a program, not by hand.
excluded=(
  reader/code_page_tables.cpp  # scripts/make-code-pages.sh
)

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then clang_format=$candidate; break; fi
  done
fi
if [ -z "$clang_format" ]; then
  echo "format: no clang-format (bash scripts/install-deps.sh installs it)" >&2
  exit 1
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "format: $clang_format is version ${version:-unknown}, not 14" >&2
  exit 1
fi

# A setting clang-format does not know would fail every file: say so once.
for config in .clang-format */.clang-format; do
  "$clang_format" --dump-config --assume-filename="$(dirname "$config")/any.cpp" \
    </dev/null >/dev/null
done

# The sources of the tree: those git knows (new files too), else all.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.c' '*.h' '*.cpp'
  else
    find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \) \
      -print | sed 's:^\./::'
  fi
}
files=()
while IFS= read -r file; do
  [ -f "$file" ] || continue  # deleted, not yet committed
  for skip in "${excluded[@]}"; do
    [ "$file" = "$skip" ] && continue 2
  done
  files+=("$file")
done < <(list_sources | sort -u)

if ! $check; then
  "$clang_format" -i -- "${files[@]}"
  echo "formatted ${#files[@]} files"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  "$clang_format" --dry-run --Werror -- "$file" 2>/dev/null || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted (bash scripts/format.sh formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "all ${#files[@]} files formatted"
