#!/usr/bin/env bash
# The extension in Debian's sqlite3 shell: each CASE.sql of this folder is
# run in a scratch folder that holds the sample, the generated forms and
# imported.db (the same forms copied by de4 sqlite), and what the shell
# prints (standard output and error together) must be CASE.expected.
#
#   bash shell_tests.sh SQLITE3 DE4 FORM_MAKER EXTENSION_DIR SAMPLES_DIR [CASE...]
#
# The extension is found as a user finds it: `.load libde4sqlite`, through
# the library path.
set -euo pipefail
sqlite3=$1 de4=$2 maker=$3 extension_dir=$4 samples=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/de4-sqlite-shell.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
cp "$samples/CUSTOMER.DBS" "$samples/CUSTOMER.dbm" "$scratch/"
"$maker" "$scratch" >/dev/null
(cd "$scratch" && "$de4" sqlite -q CUSTOMER.DBS EVERY.DBS -o imported.db 2>/dev/null)
export LD_LIBRARY_PATH="$extension_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for file in "$here"/*.sql; do cases+=("$(basename "$file" .sql)"); done
fi
failed=0
for name in "${cases[@]}"; do
  actual=$(cd "$scratch" && "$sqlite3" -batch <"$here/$name.sql" 2>&1 || true)
  if [ "$actual" != "$(cat "$here/$name.expected")" ]; then
    echo "FAILED: $name"
    diff <(cat "$here/$name.expected") <(printf '%s\n' "$actual") || true
    failed=1
  else
    echo "ok: $name"
  fi
done
exit $failed
