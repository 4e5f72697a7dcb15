#!/usr/bin/env bash
# Loopback load of realmtap-server with wrk: the opponent request alone, opponent requests mixed
# with team uploads (4 : 1), and the sealed clock check of the platform service, each at 1, 16
# and 64 connections. Prints requests per second and latency percentiles per run.
#
#   bench/server_load.sh                  # Release build, 10 s per run
#   DURATION=30s CONNECTIONS="64" bench/server_load.sh
#   BACKEND=postgresql PROCESSES=3 CONNECTIONS=64 bench/server_load.sh
#   POOL=64 ...      storage connections per process (PostgreSQL; default 64)
#
# On one machine every process shares the same cores, so more server processes cannot show more
# throughput once the cores are busy. To see how the server scales out, as if each process had a
# machine of its own, give each its own cores (taskset): SERVER_CPUS lists one core set per process
# (cycled), DATABASE_CPUS and LOAD_CPUS the cores of PostgreSQL and of wrk, e.g.
#   SERVER_CPUS="0-1 2-3 4-5" DATABASE_CPUS=6-11 LOAD_CPUS=12-14 BACKEND=postgresql PROCESSES=3 ...
#
# The server runs on a fresh database seeded with 3,000 teams: SQLite in a temporary folder, or
# (BACKEND=postgresql) a throw-away PostgreSQL cluster started by tests/helpers/postgres-cluster.
# PROCESSES=N starts N server processes on that one database, each on its own port, and wrk
# spreads its threads over them in turn, as a round-robin balancer would (at 64 connections: 16
# threads of 4 connections, so 24, 20 and 20 connections for three processes).
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${DURATION:-10s}
connections=${CONNECTIONS:-"1 16 64"}
scenarios=${SCENARIOS:-"opponent mixed clock"}
backend=${BACKEND:-sqlite}
processes=${PROCESSES:-1}
command -v wrk >/dev/null || { echo "bench/server_load.sh: wrk is missing (scripts/setup)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target realmtap-server realmtap-cli >/dev/null
server=build/release/realmtap-server
cli=build/release/realmtap-cli

# Runs a command on the given cores (taskset -c), or anywhere when none are given.
pinned() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ "$backend" != postgresql ] || tests/helpers/postgres-cluster stop "$work/postgres" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

head -c 24 /dev/urandom | base64 > "$work/pass.txt"
cat > "$work/server.conf" <<CONF
server_listen = 127.0.0.1:0
server_database = $work/bench.sqlite
platform_service = realmtap-bench
platform_pass_phrase = $(cat "$work/pass.txt")
CONF
case "$backend" in
  sqlite) ;;
  postgresql)
    pinned "${DATABASE_CPUS:-}" tests/helpers/postgres-cluster start "$work/postgres" >/dev/null
    printf 'storage = postgresql\npostgresql_connection = %s\npostgresql_pool_size = %s\n' \
      "$(cat "$work/postgres/conninfo")" "${POOL:-64}" >> "$work/server.conf"
    ;;
  *) echo "bench/server_load.sh: BACKEND is sqlite or postgresql" >&2; exit 2 ;;
esac
ports=()
read -r -a server_cpus <<<"${SERVER_CPUS:-}"
for n in $(seq "$processes"); do
  cpus=
  [ ${#server_cpus[@]} -eq 0 ] || cpus=${server_cpus[$(( (n - 1) % ${#server_cpus[@]} ))]}
  # taskset runs the server in its own process, so $! is the server itself.
  run=("$server" --config "$work/server.conf")
  [ -z "$cpus" ] || run=(taskset -c "$cpus" "${run[@]}")
  "${run[@]}" > "$work/out$n.txt" 2> "$work/log$n.txt" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening on' "$work/out$n.txt" && break; sleep 0.1; done
  address=$(sed -n 's/^listening on //p' "$work/out$n.txt")
  [ -n "$address" ] || { echo "server $n did not start:" >&2; cat "$work/log$n.txt" >&2; exit 1; }
  ports+=("${address##*:}")
done
url=$(sed -n 's/^listening on //p' "$work/out1.txt")

# 3,000 players' teams over the three races and levels 1..500.
python3 - "$url" <<'PY'
import sys, urllib.parse, http.client
host, port = urllib.parse.urlparse(sys.argv[1]).netloc.split(":")
connection = http.client.HTTPConnection(host, int(port))
skill = '{"arFriendList":[{"nItemId":0,"nRaceId":0,"nRaceType":1,"nChrLevel":10,"nGrade":2,' \
        '"nStep":0,"nReborn":0,"nName":0,"nAttack":120,"bBuy":true,"bAttackMode":true,' \
        '"nPriceType":1,"nPrice":100,"nCooltime":5}],"bFirstFriend":true,"bPatch":false,"nFrGenId":1}'
for i in range(3000):
    level = 1 + i % 500
    stat = '{"nImgId":%d,"nStep":0,"nGrade":1,"nHPMax":%d,"nHPNow":%d,"nLevel":%d,"nAttack":%d}' % (
        i % 11, 200 * level, 200 * level, level, 10 * level)
    body = urllib.parse.urlencode([("gameid", "seed-%d" % i), ("name", "Seed %d" % i),
                                   ("race", str(i % 3 + 1)), ("level", str(level)),
                                   ("statdata", stat), ("frienddata", skill),
                                   ("buffstr", "0#0#0#0#0#0"), ("g_date", "1700000000")])
    connection.request("POST", "/game/InsertData.php", body,
                       {"Content-Type": "application/x-www-form-urlencoded"})
    reply = connection.getresponse()
    reply.read()
    assert reply.status == 200, reply.status
PY

sealed=$(printf '{}' | "$cli" seal --pass-file "$work/pass.txt" | tr -d '\n' |
         sed -e 's/+/%2b/g' -e 's/=/%3d/g')
printf 'serviceName=realmtap-bench&function=getCurrentTime&data=%s&length=2' "$sealed" > "$work/clock.body"

export BENCH_DIR="$PWD/bench" BENCH_BODY_FILE="$work/clock.body" BENCH_PORTS="${ports[*]}"
echo "backend $backend, $processes process(es) on port(s) ${ports[*]}"
# A short unreported run first: each server process opens its storage connections and prepares
# its statements on first use, and the first second of a run would otherwise pay for that.
pinned "${LOAD_CPUS:-}" wrk -t 16 -c 64 -d "${WARMUP:-3s}" -s bench/server_mixed.lua "$url" >/dev/null
printf '%-9s %11s %12s %9s %9s %7s\n' scenario connections requests/s p50_ms p99_ms errors
for scenario in $scenarios; do
  for c in $connections; do
    if [ "$processes" -gt 1 ]; then threads=$(( c < 16 ? c : 16 )); else threads=$(( c < 4 ? c : 4 )); fi
    line=$(pinned "${LOAD_CPUS:-}" wrk -t "$threads" -c "$c" -d "$duration" -s "bench/server_$scenario.lua" "$url" | grep '^RESULT')
    read -r rps p50 p99 errors <<<"$(sed -E 's/RESULT requests_per_s=([0-9.]+) p50_ms=([0-9.]+) p99_ms=([0-9.]+) errors=([0-9]+)/\1 \2 \3 \4/' <<<"$line")"
    printf '%-9s %11s %12s %9s %9s %7s\n' "$scenario" "$c" "$rps" "$p50" "$p99" "$errors"
  done
done
