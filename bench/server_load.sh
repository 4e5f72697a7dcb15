#!/usr/bin/env bash
# Loopback load of realmtap-server with wrk, on a fresh database seeded with 3,000 teams.
#
#   bench/server_load.sh            the report, in one run:
#     1. the server beside a minimal server on the same HTTP layer with the same settings
#        (bench_minimal_server: a fixed reply, no storage) on the same cores, for the opponent
#        request and the mix of opponent requests and uploads (4 : 1); the ratio is what the
#        pages and the storage cost (BACKEND, default sqlite);
#     2. PostgreSQL with a hot standby that serves the read-only pages: 1 server process, then 3,
#        each on cores of its own; the ratio is how the server scales out.
#   bench/server_load.sh scale      only the second part of the report (1 -> 3 processes)
#   bench/server_load.sh ratio      only the first part (the server against the minimal server)
#   bench/server_load.sh table      one table over SCENARIOS (opponent mixed clock) at each of
#                                   CONNECTIONS (1 16 64), for PROCESSES server processes
#
# Settings (environment): DURATION (10s a run), WARMUP (3s), CONNECTIONS (report: 64), BACKEND
# (sqlite or postgresql), PROCESSES (table), POOL (PostgreSQL connections per process, 64),
# STANDBY=1 (table: read-only pages on a standby), SERVER_SETTINGS (more config lines for both
# servers, e.g. "server_threads = 64\npostgresql_pool_size = 32"), ROUNDS (report: each
# measurement this many times, alternating between the servers compared, and the best kept; 1).
#
# Every row also gives the CPU time the server processes and the database processes (the
# PostgreSQL servers and their sessions; SQLite runs inside the server) used during the run, and
# the requests served per second of that CPU time. On a machine shared with other work the
# requests per second follow whatever share of the cores the others leave, from one run to the
# next; the requests per CPU-second follow what a request costs, so their ratios stay meaningful
# there. Both ratios are printed.
#
# Pinning: on one machine every process shares the same cores, so more server processes cannot
# show more throughput once the cores are busy. To see how the server scales out, as if each
# process had a machine of its own, each gets its own cores (taskset): SERVER_CPUS lists one core
# set per process (cycled), DATABASE_CPUS the primary's, STANDBY_CPUS the standby's and LOAD_CPUS
# wrk's. On a machine of 15 cores or more the report pins by default:
#   SERVER_CPUS="0-1 2-3 4-5" DATABASE_CPUS=6-7 STANDBY_CPUS=8-11 LOAD_CPUS=12-14
# Other work on the machine still competes for those cores: the report prints the load average
# before and after.
#
# PROCESSES=N starts N server processes on one database, each on its own port, and wrk spreads
# its threads over them in turn, as a round-robin balancer would (at 64 connections: 16 threads
# of 4 connections, so 24, 20 and 20 connections for three processes).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-report}
duration=${DURATION:-10s}
backend=${BACKEND:-sqlite}
command -v wrk >/dev/null || { echo "bench/server_load.sh: wrk is missing (scripts/setup)" >&2; exit 1; }
case "$mode" in report | ratio | scale | table) ;; *) echo "usage: bench/server_load.sh [report|ratio|scale|table]" >&2; exit 2 ;; esac
case "$backend" in sqlite | postgresql) ;; *) echo "bench/server_load.sh: BACKEND is sqlite or postgresql" >&2; exit 2 ;; esac

if [ "$mode" != table ] && [ "$(nproc)" -ge 15 ]; then
  : "${SERVER_CPUS:=0-1 2-3 4-5}" "${DATABASE_CPUS:=6-7}" "${STANDBY_CPUS:=8-11}" "${LOAD_CPUS:=12-14}"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target realmtap-server realmtap-cli bench_minimal_server >/dev/null
server=build/release/realmtap-server
minimal=build/release/bench/bench_minimal_server
[ -x "$minimal" ] || minimal=$(find build/release -name bench_minimal_server -type f | head -n 1)
cli=build/release/realmtap-cli

# Runs a command on the given cores (taskset -c), or anywhere when none are given.
pinned() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}

# CPU time used so far by process $1, in clock ticks: its own (user + system) and that of its
# children that have ended.
ticks_of() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} + ${14} + ${15} ))
}
# The server processes under measurement and ($1 = all) every process of the PostgreSQL
# clusters.
measured_pids() {
  local cluster data postmaster
  echo "${pids[@]}"
  [ "$1" = all ] || return 0
  for cluster in "${clusters[@]}"; do
    for data in "$(cat "$cluster/cluster")/data" "$(cat "$cluster/cluster")/standby"; do
      [ -f "$data/postmaster.pid" ] || continue
      postmaster=$(head -n 1 "$data/postmaster.pid")
      echo "$postmaster" $(pgrep -P "$postmaster")
    done
  done
}
cpu_ticks() {
  local total=0 pid
  for pid in $(measured_pids "$1"); do total=$(( total + $(ticks_of "$pid") )); done
  echo "$total"
}
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d)
pids=()
clusters=()
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_servers
  for cluster in "${clusters[@]}"; do tests/helpers/postgres-cluster stop "$cluster" >/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

head -c 24 /dev/urandom | base64 > "$work/pass.txt"
# The config of a fresh database of backend $1 ($2: "standby" to read on a standby) in file $3.
write_config() {
  local kind=$1 standby=${2:-} file=$3 cluster
  cat > "$file" <<CONF
server_listen = 127.0.0.1:0
server_database = $work/bench-$RANDOM.sqlite
platform_service = realmtap-bench
platform_pass_phrase = $(cat "$work/pass.txt")
CONF
  [ -z "${SERVER_SETTINGS:-}" ] || printf '%b\n' "$SERVER_SETTINGS" >> "$file"
  [ "$kind" = postgresql ] || return 0
  cluster="$work/postgres-${#clusters[@]}"
  clusters+=("$cluster")
  pinned "${DATABASE_CPUS:-}" tests/helpers/postgres-cluster start "$cluster" $standby >/dev/null
  printf 'storage = postgresql\npostgresql_connection = %s\npostgresql_pool_size = %s\n' \
    "$(cat "$cluster/conninfo")" "${POOL:-64}" >> "$file"
  if [ -n "$standby" ]; then
    printf 'postgresql_read_connection = %s\n' "$(cat "$cluster/read-conninfo")" >> "$file"
    # The standby's server and every process it has started so far get its own cores; the
    # sessions it forks later inherit them.
    if [ -n "${STANDBY_CPUS:-}" ]; then
      local postmaster
      postmaster=$(head -n 1 "$(cat "$cluster/cluster")/standby/postmaster.pid")
      for pid in "$postmaster" $(pgrep -P "$postmaster"); do taskset -c -p "$STANDBY_CPUS" "$pid" >/dev/null; done
    fi
  fi
}

# Starts $2 processes of program $1 on config $3; sets ports and url.
start_servers() {
  local program=$1 count=$2 config=$3 cpus address n
  local -a server_cpus
  read -r -a server_cpus <<<"${SERVER_CPUS:-}"
  ports=()
  for n in $(seq "$count"); do
    cpus=
    [ ${#server_cpus[@]} -eq 0 ] || cpus=${server_cpus[$(( (n - 1) % ${#server_cpus[@]} ))]}
    # taskset runs the program in its own process, so $! is the server itself.
    run=("$program" --config "$config")
    [ -z "$cpus" ] || run=(taskset -c "$cpus" "${run[@]}")
    "${run[@]}" > "$work/out$n.txt" 2> "$work/log$n.txt" &
    pids+=($!)
    for _ in $(seq 100); do grep -qs '^listening on' "$work/out$n.txt" && break; sleep 0.1; done
    address=$(sed -n 's/^listening on //p' "$work/out$n.txt")
    [ -n "$address" ] || { echo "server $n did not start:" >&2; cat "$work/log$n.txt" >&2; exit 1; }
    ports+=("${address##*:}")
  done
  url=$(sed -n 's/^listening on //p' "$work/out1.txt")
  export BENCH_PORTS="${ports[*]}"
}

# 3,000 players' teams over the three races and levels 1..500.
seed() {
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
  settle
}

# A table filled a moment ago has no visibility map yet, so every index-only scan of the
# opponent search would visit the table's pages as well, until autovacuum comes by (within a
# minute, in the middle of some run or other). A live table was vacuumed long ago: the seeded
# tables are vacuumed and analysed now, and the standbys given time to replay that.
settle() {
  local cluster conninfo psql
  psql=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)/psql
  for cluster in "${clusters[@]}"; do
    conninfo=$(cat "$cluster/conninfo")
    "$psql" "$conninfo" -X -q -c "VACUUM (ANALYZE)"
    for _ in $(seq 100); do
      [ "$("$psql" "$conninfo" -X -A -t -c "SELECT count(*) FROM pg_stat_replication WHERE replay_lsn < pg_current_wal_lsn()")" = 0 ] && break
      sleep 0.1
    done
  done
}

export BENCH_DIR="$PWD/bench"
sealed=$(printf '{}' | "$cli" seal --pass-file "$work/pass.txt" | tr -d '\n' |
         sed -e 's/+/%2b/g' -e 's/=/%3d/g')
printf 'serviceName=realmtap-bench&function=getCurrentTime&data=%s&length=2' "$sealed" > "$work/clock.body"
export BENCH_BODY_FILE="$work/clock.body"

# A short unreported run first: each server process opens its storage connections and prepares
# its statements on first use, and the first second of a run would otherwise pay for that.
warm_up() {
  pinned "${LOAD_CPUS:-}" wrk -t 16 -c 64 -d "${WARMUP:-3s}" -s bench/server_mixed.lua "$url" >/dev/null
}

# One wrk run of scenario $1 at $2 connections; prints "requests/s p50 p99 errors cpu_s
# server_cpu_s requests_per_cpu_s load": cpu_s is the CPU time of the servers and the database
# during the run, server_cpu_s the servers' part of it, load the one-minute load average at its
# end.
measure() {
  local scenario=$1 c=$2 threads line before after server_before server_after
  if [ ${#ports[@]} -gt 1 ]; then threads=$(( c < 16 ? c : 16 )); else threads=$(( c < 4 ? c : 4 )); fi
  before=$(cpu_ticks all)
  server_before=$(cpu_ticks servers)
  line=$(pinned "${LOAD_CPUS:-}" wrk -t "$threads" -c "$c" -d "$duration" -s "bench/server_$scenario.lua" "$url" | grep '^RESULT')
  after=$(cpu_ticks all)
  server_after=$(cpu_ticks servers)
  sed -E 's/RESULT requests_per_s=([0-9.]+) p50_ms=([0-9.]+) p99_ms=([0-9.]+) errors=([0-9]+)/\1 \2 \3 \4/' <<<"$line" |
    awk -v ticks=$(( after - before )) -v server_ticks=$(( server_after - server_before )) \
        -v hz="$ticks_per_second" -v seconds="${duration%s}" -v load="$(cut -d ' ' -f 1 /proc/loadavg)" \
        '{ cpu = ticks / hz; printf "%s %s %s %s %.1f %.1f %.0f %s\n", $1, $2, $3, $4, cpu,
           server_ticks / hz, (cpu > 0 ? $1 * seconds / cpu : 0), load }'
}

row() { printf '%-34s %-9s %5s %11s %8s %8s %6s %6s %6s %10s %6s\n' "$@"; }
header() { row "" scenario conns requests/s p50_ms p99_ms errors cpu_s server req/cpu_s load; }

if [ "$mode" = table ]; then
  write_config "$backend" "$([ "${STANDBY:-0}" = 1 ] && echo standby)" "$work/server.conf"
  start_servers "$server" "${PROCESSES:-1}" "$work/server.conf"
  seed
  echo "backend $backend, ${PROCESSES:-1} process(es) on port(s) ${ports[*]}"
  warm_up
  header
  for scenario in ${SCENARIOS:-opponent mixed clock}; do
    for c in ${CONNECTIONS:-1 16 64}; do
      read -r rps p50 p99 errors cpu server_cpu per_cpu load <<<"$(measure "$scenario" "$c")"
      row "" "$scenario" "$c" "$rps" "$p50" "$p99" "$errors" "$cpu" "$server_cpu" "$per_cpu" "$load"
    done
  done
  exit 0
fi

c=${CONNECTIONS:-64}
rounds=${ROUNDS:-1}
declare -A rate per_cpu
# Measures both scenarios on the servers running now as $1 and keeps, per scenario, the best
# run so far (other work on the machine only ever slows a run down).
measure_both() {
  local key=$1 label=$2 scenario rps p50 p99 errors cpu server_cpu efficiency load
  for scenario in opponent mixed; do
    read -r rps p50 p99 errors cpu server_cpu efficiency load <<<"$(measure "$scenario" "$c")"
    row "$label" "$scenario" "$c" "$rps" "$p50" "$p99" "$errors" "$cpu" "$server_cpu" "$efficiency" "$load"
    if awk -v a="$rps" -v b="${rate[$key-$scenario]:-0}" 'BEGIN { exit !(a > b) }'; then
      rate[$key-$scenario]=$rps
    fi
    if awk -v a="$efficiency" -v b="${per_cpu[$key-$scenario]:-0}" 'BEGIN { exit !(a > b) }'; then
      per_cpu[$key-$scenario]=$efficiency
    fi
  done
}
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "pinning: servers ${SERVER_CPUS:-none}, primary ${DATABASE_CPUS:-none}, standby ${STANDBY_CPUS:-none}, wrk ${LOAD_CPUS:-none}"
header
if [ "$mode" != scale ]; then
  # The same first core set for both, one process each.
  first_cpus=${SERVER_CPUS%% *}
  write_config "$backend" "" "$work/ratio.conf"
  seeded=
  for round in $(seq "$rounds"); do
    for program in minimal server; do
      SERVER_CPUS=$first_cpus start_servers "$([ $program = minimal ] && echo "$minimal" || echo "$server")" 1 "$work/ratio.conf"
      if [ $program = server ] && [ -z "$seeded" ]; then seed; seeded=1; fi
      warm_up
      measure_both "$program" "$program ($backend, 1 process)"
      stop_servers
    done
  done
fi
[ "$mode" = ratio ] || write_config postgresql standby "$work/scale.conf"
seeded=
for round in $(seq "$([ "$mode" = ratio ] && echo 0 || echo "$rounds")"); do
  for count in 1 3; do
    start_servers "$server" "$count" "$work/scale.conf"
    if [ -z "$seeded" ]; then seed; seeded=1; fi
    warm_up
    measure_both "p$count" "server (postgresql+standby, $count)"
    stop_servers
  done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
both() {
  echo "$(ratio "${rate[$1-$3]}" "${rate[$2-$3]}")x requests/s, $(ratio "${per_cpu[$1-$3]}" "${per_cpu[$2-$3]}")x requests/CPU-s"
}
[ "$rounds" -eq 1 ] || echo "best of $rounds rounds:"
if [ "$mode" != scale ]; then
  echo "server / minimal server ($backend), opponent: $(both server minimal opponent)"
  echo "server / minimal server ($backend), mixed:    $(both server minimal mixed)"
fi
if [ "$mode" != ratio ]; then
  echo "3 processes / 1 (postgresql, reads on the standby), opponent: $(both p3 p1 opponent)"
  echo "3 processes / 1 (postgresql, reads on the standby), mixed:    $(both p3 p1 mixed)"
fi
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
