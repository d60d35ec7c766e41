#!/usr/bin/env bash
# Loads a database into PostgreSQL with `de4 sql | psql`, next to
# `de4 sqlite` on the same database, and checks that PostgreSQL holds the
# rows and values of `de4 json --lines`.  A measurement, not a test.
#
#   bash bench/sql_load.sh BIG.DBS [DE4]      (DE4: default build/release/de4)
#
# Uses the server in PGHOST, or a throwaway one (scripts/pg-cluster.sh with).
# Prints, per command, the median of 3 runs: wall time and de4's peak memory.
set -euo pipefail
. "$(dirname "$0")/bench_setup.sh"
cd "$root"
dbs=$(readlink -f "$1")
de4=$(readlink -f "${2:-build/release/de4}")
# The server: PGHOST's, or a cluster of its own started for this run.
[ -n "${DE4_PG_SERVED:-}" ] || exec bash scripts/pg-cluster.sh with bash "$0" "$dbs" "$de4"
need psql /usr/bin/time awk python3
bench_places de4-sql-load
db=de4_sql_load_$$
psql -X -q -d postgres -c "CREATE DATABASE $db"
table=$(basename "${dbs%.*}")

# The row of NAME's three runs: the median wall time and peak memory.
row() {  # LABEL NAME
  if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$2.runs"; then
    die "$1 failed: $(tail -n 3 "$work/$2.err")"
  fi
  printf '%-34s %6.2f s  %6d KiB\n' "$1" "$(median "$work/$2.runs" 1)" \
    "$(median "$work/$2.runs" 3)"
}

# One load with de4 sql into psql, into a table made afresh, measured as
# NAME: the whole pipeline's wall time (psql commits after de4 has ended),
# and de4's peak memory, which de4's own time writes to $work/de4.time, in
# place of the pipeline's.
pg_load() {  # NAME FLAGS...
  local name=$1
  shift
  psql -X -q -d "$db" -c "DROP TABLE IF EXISTS \"$table\""
  measure "$name" "$work" bash -c 'set -o pipefail
    /usr/bin/time -f %M -o "$0/de4.time" "$1" sql "$2" -q --table "$4" "${@:5}" |
      psql -X -v ON_ERROR_STOP=1 -q -d "$3"' "$work" "$de4" "$dbs" "$db" "$table" "$@"
  awk -v r="$(tail -n 1 "$work/de4.time")" '
    NR > 1 { print last }
    { last = $0 }
    END { split(last, f, " "); print f[1], f[2], r, f[4] }' \
    "$work/$name.runs" >"$work/$name.runs.new"
  mv -- "$work/$name.runs.new" "$work/$name.runs"
}
sqlite_export() {
  rm -f "$work/out.db"
  measure sqlite "$work" "$de4" sqlite "$dbs" -q -o "$work/out.db"
}

echo "$(basename "$dbs"): $(stat -c %s "${dbs%.*}.dbm" 2>/dev/null || stat -c %s "${dbs%.*}.DBM") bytes of data file; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in 1 2 3; do pg_load plain; done
row "de4 sql | psql -v ON_ERROR_STOP=1" plain
for _ in 1 2 3; do pg_load iso --dates iso; done
row "de4 sql --dates iso | psql" iso
for _ in 1 2 3; do sqlite_export; done
row "de4 sqlite -o out.db" sqlite

# The last load (with --dates iso) against json --lines of the same flags.
psql -X -At -d "$db" -c "SELECT row_to_json(r) FROM \"$table\" r ORDER BY ctid" >"$work/pg.jsonl"
"$de4" json --lines "$dbs" -q --dates iso >"$work/de4.jsonl"
python3 - "$work/pg.jsonl" "$work/de4.jsonl" <<'PY'
import json, sys
rows = differing = 0
with open(sys.argv[1]) as a, open(sys.argv[2]) as b:
    for la, lb in zip(a, b):
        rows += 1
        for x, y in zip(json.loads(la).values(), json.loads(lb).values()):
            # bytea comes back as \x and the hex digits that JSON gives.
            if isinstance(x, str) and x.startswith("\\x") and x[2:] == y:
                continue
            if x != y:
                differing += 1
                break
    rest = sum(1 for _ in a) + sum(1 for _ in b)
print(f"rows in PostgreSQL and in json --lines: {rows} paired, {rest} unpaired, "
      f"{differing} differing")
sys.exit(1 if rest or differing else 0)
PY
psql -X -q -d postgres -c "DROP DATABASE $db"
