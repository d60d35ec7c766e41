#!/usr/bin/env bash
# Loads a database into PostgreSQL with `de4 sql | psql`, next to
# `de4 sqlite` on the same database, and checks that PostgreSQL holds the
# rows and values of `de4 json --lines`.  A measurement, not a test.
#
#   bash bench/sql_load.sh BIG.DBS [DE4]      (DE4: default build/release/de4)
#
# Uses the server in PGHOST, or starts a throwaway one (scripts/pg-cluster.sh).
# Prints, per command, the median of 3 runs: wall time and de4's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
dbs=$(readlink -f "$1")
de4=$(readlink -f "${2:-build/release/de4}")
work=$(mktemp -d)
started=
cleanup() {
  if [ -n "$started" ]; then DE4_PG_STATE=$work/pg.env bash scripts/pg-cluster.sh stop; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${PGHOST:-}" ]; then
  # A cluster of its own, whatever else runs.
  pg_env=$(DE4_PG_STATE=$work/pg.env bash scripts/pg-cluster.sh start)
  eval "$pg_env"
  started=1
fi
db=de4_sql_load_$$
psql -X -q -d postgres -c "CREATE DATABASE $db"
table=$(basename "${dbs%.*}")

median() { sort -n | sed -n 2p; }
run() {  # label, then a command whose de4 writes its figures to $work/time
  local label=$1; shift
  : >"$work/walls"; : >"$work/mems"
  for _ in 1 2 3; do
    "$@"
    read -r wall mem <"$work/time"
    echo "$wall" >>"$work/walls"; echo "$mem" >>"$work/mems"
  done
  printf '%-34s %6.2f s  %6d KiB\n' "$label" "$(median <"$work/walls")" "$(median <"$work/mems")"
}
timed() { /usr/bin/time -f '%e %M' -o "$work/time" "$@"; }

pg_load() {
  psql -X -q -d "$db" -c "DROP TABLE IF EXISTS \"$table\""
  local start end mem
  start=$(date +%s.%N)
  timed "$de4" sql "$dbs" -q "$@" | psql -X -v ON_ERROR_STOP=1 -q -d "$db"
  end=$(date +%s.%N)
  # The whole pipeline's wall time (psql commits after de4 has ended), and
  # de4's peak memory.
  read -r _ mem <"$work/time"
  echo "$(echo "$end - $start" | bc) $mem" >"$work/time"
}
sqlite_export() { rm -f "$work/out.db"; timed "$de4" sqlite "$dbs" -q -o "$work/out.db"; }

echo "$(basename "$dbs"): $(stat -c %s "${dbs%.*}.dbm" 2>/dev/null || stat -c %s "${dbs%.*}.DBM") bytes of data file; load: $(cut -d' ' -f1-3 /proc/loadavg)"
run "de4 sql | psql -v ON_ERROR_STOP=1" pg_load
run "de4 sql --dates iso | psql" pg_load --dates iso
run "de4 sqlite -o out.db" sqlite_export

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
