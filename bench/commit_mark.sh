#!/usr/bin/env bash
# What the server's look-up of a lost COMMIT costs every write transaction: before each COMMIT it
# asks the transaction's id (SELECT txid_current_if_assigned()), one more round trip. pgbench
# runs the same one-row upsert transaction with and without that statement, in turns, on a
# throw-away cluster (tests/helpers/postgres-cluster), and prints each run's tps and the load
# average before and after.
#
#   bench/commit_mark.sh          ROUNDS (4) of DURATION (6) seconds each way, CLIENTS (8)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-4} duration=${DURATION:-6} clients=${CLIENTS:-8}
pgbench=$(ls /usr/lib/postgresql/*/bin/pgbench 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbench" ] || { echo "commit_mark: pgbench is missing (Debian package postgresql)" >&2; exit 1; }
work=$(mktemp -d)
trap '"$here/../tests/helpers/postgres-cluster" stop "$work/cluster" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$here/../tests/helpers/postgres-cluster" start "$work/cluster" >/dev/null
conninfo=$(cat "$work/cluster/conninfo")
psql "$conninfo" -qc "CREATE TABLE bench_commit (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)"
write() {  # the transaction, with the statement $1 before its COMMIT
  printf '\\set k random(1, 100000)\nBEGIN ISOLATION LEVEL READ COMMITTED;\n'
  printf 'INSERT INTO bench_commit VALUES (:k, 1) ON CONFLICT (k) DO UPDATE SET v = bench_commit.v + 1;\n'
  printf '%s' "$1"
  printf 'COMMIT;\n'
}
write "" >"$work/plain.sql"
write $'SELECT txid_current_if_assigned();\n' >"$work/marked.sql"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  for kind in plain marked; do
    tps=$("$pgbench" -n -M prepared -c "$clients" -j 4 -T "$duration" -f "$work/$kind.sql" "$conninfo" 2>/dev/null |
      sed -n 's/^tps = \([0-9.]*\).*/\1/p')
    printf 'round %s %-6s %s tps\n' "$round" "$kind" "$tps"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
