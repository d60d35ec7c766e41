#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: initdb into a temporary
# directory, and a server that listens on a Unix socket in that directory
# only (no TCP), so that any number of them can run side by side.
#
#   pg-cluster.sh with COMMAND...   runs COMMAND with a server: the one
#                         PGHOST names, else a cluster of its own, started
#                         for COMMAND and gone however COMMAND ends (without
#                         PostgreSQL installed, COMMAND runs without one)
#   pg-cluster.sh start   start one; prints its environment as export lines
#   pg-cluster.sh env     the environment of the running one
#   pg-cluster.sh stop    stop it and remove its directory (quiet if none)
#   pg-cluster.sh available   exit 0 when the server programs are installed
#
#   bash scripts/pg-cluster.sh with bash scripts/test.sh
#   eval "$(bash scripts/pg-cluster.sh start)"; ...; bash scripts/pg-cluster.sh stop
#
# This is the one place that starts a cluster: the test run (scripts/test.sh,
# and so CI) and bench/sql_load.sh go through `with`.
# Run as root, the cluster belongs to the unprivileged postgres user, as
# the server refuses to run as root.  Its environment is kept in
# build/pg-cluster.env (DE4_PG_STATE names another file).
set -euo pipefail
cd "$(dirname "$0")/.."
state=${DE4_PG_STATE:-$PWD/build/pg-cluster.env}
port=5432  # only names the socket file

find_bin() {
  local dir
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    dirname "$(readlink -f "$(command -v pg_ctl)")"
    return
  fi
  # Debian keeps the server programs out of PATH, one directory per version.
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then echo "$dir"; return; fi
  done
  echo "pg-cluster.sh: no initdb/pg_ctl found (install postgresql)" >&2
  return 1
}

# Runs a server program as the cluster's owner, from a directory it may read.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd /tmp && runuser -u postgres -- "$@")
  else
    (cd /tmp && "$@")
  fi
}

running() {
  [ -f "$state" ] || return 1
  # shellcheck disable=SC1090
  (. "$state" && as_owner "$DE4_PG_BIN/pg_ctl" -D "$DE4_PG_DIR/data" status >/dev/null 2>&1)
}

start() {
  if running; then cat "$state"; return; fi
  local bin dir
  bin=$(find_bin)
  dir=$(mktemp -d /tmp/de4-pg.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  if ! as_owner "$bin/initdb" -D "$dir/data" -U de4 -A trust -E UTF8 --locale=C \
         --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    return 1
  fi
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
         -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c port=$port -c fsync=off -c full_page_writes=off" \
         start >&2; then
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    return 1
  fi
  mkdir -p "$(dirname "$state")"
  cat >"$state" <<ENV
export DE4_PG_DIR='$dir'
export DE4_PG_BIN='$bin'
export PGHOST='$dir'
export PGPORT='$port'
export PGUSER='de4'
export PGDATABASE='de4test'
ENV
  PGHOST=$dir PGPORT=$port PGUSER=de4 psql -X -q -d postgres -c 'CREATE DATABASE de4test' >&2
  cat "$state"
}

stop() {
  [ -f "$state" ] || return 0
  # shellcheck disable=SC1090
  . "$state"
  as_owner "$DE4_PG_BIN/pg_ctl" -D "$DE4_PG_DIR/data" -m immediate -w -s stop >&2 || true
  case "$DE4_PG_DIR" in /tmp/de4-pg.*) rm -rf "$DE4_PG_DIR" ;; esac
  rm -f "$state"
}

# COMMAND with a server, and DE4_PG_SERVED=1 in its environment, so that a
# script that starts itself again through `with` can tell.
with() {
  export DE4_PG_SERVED=1
  if [ -n "${PGHOST:-}" ]; then "$@"; return; fi
  if ! find_bin >/dev/null 2>&1; then
    echo "pg-cluster.sh: PostgreSQL is not installed: running without a server" >&2
    "$@"
    return
  fi
  # A state file of its own: never one that names another run's cluster.
  with_state_dir=$(mktemp -d "${TMPDIR:-/tmp}/de4-pg-state.XXXXXX")
  state=$with_state_dir/cluster.env
  trap 'stop; rm -rf "$with_state_dir"' EXIT
  eval "$(start)"
  local status=0
  "$@" || status=$?
  return "$status"
}

case "${1:-}" in
  with) shift; [ $# -gt 0 ] || { echo "usage: $0 with COMMAND..." >&2; exit 2; }; with "$@" ;;
  available) find_bin >/dev/null ;;
  start) start ;;
  stop) stop ;;
  env) if running; then cat "$state"; else echo "pg-cluster.sh: no cluster running" >&2; exit 1; fi ;;
  *) echo "usage: $0 with COMMAND...|start|env|stop|available" >&2; exit 2 ;;
esac
