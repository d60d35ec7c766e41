#!/usr/bin/env bash
# Every path of the tree that README.md names exists.
#
# Looks at what the README writes in backticks (inline and in code blocks)
# and at its links' targets.  A word there is taken for a path of the tree
# when it starts with a file or folder that git tracks at the root
# (`scripts/test.sh`, `tests/`, `CMakeLists.txt`); other words (`build/...`,
# `/usr/...`, `out/CUSTOMER.csv`) are left alone.  A word with `*` or `?`
# must match at least one path.  Exits 1 listing the paths that are not
# there.
set -euo pipefail
cd "$(dirname "$0")/.."
readme=${1:-README.md}

# The names at the root that belong to the tree, not to a build or a run.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  roots=$(git ls-files | cut -d/ -f1 | sort -u)
else
  roots=$(ls -A | grep -vx -e .git -e build)
fi

# The text in backticks, a word a line: inline spans may run over a line
# break, code blocks are taken whole.
words=$(awk '
  /^[ \t]*```/ { fenced = !fenced; next }
  fenced { print; next }
  { text = text " " $0 }
  END {
    while (match(text, /`[^`]*`/)) {
      print substr(text, RSTART + 1, RLENGTH - 2)
      text = substr(text, RSTART + RLENGTH)
    }
  }' "$readme"
  grep -o '](\([^)#]*\))' "$readme" | sed 's/^](\(.*\))$/\1/')
words=$(tr -c 'A-Za-z0-9_./*?+\n-' ' ' <<<"$words" | tr -s ' ' '\n' | sed 's:/*$::' | sort -u)

missing=()
while IFS= read -r word; do
  [ -n "$word" ] || continue
  grep -qxF -- "${word%%/*}" <<<"$roots" || continue
  if [[ $word == *[*?]* ]]; then
    compgen -G "$word" >/dev/null || missing+=("$word")
  else
    [ -e "$word" ] || missing+=("$word")
  fi
done <<<"$words"

if [ ${#missing[@]} -gt 0 ]; then
  echo "$readme names paths that are not in the tree:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
