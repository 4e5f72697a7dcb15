#!/usr/bin/env bash
# Loopback load of realmtap-server with wrk: the opponent request alone, opponent requests mixed
# with team uploads (4 : 1), and the sealed clock check of the platform service, each at 1, 16
# and 64 connections. Prints requests per second and latency percentiles per run.
#
#   bench/server_load.sh                  # Release build, 10 s per run
#   DURATION=30s CONNECTIONS="64" bench/server_load.sh
#
# The server runs on a fresh SQLite database in a temporary folder, seeded with 3,000 teams.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${DURATION:-10s}
connections=${CONNECTIONS:-"1 16 64"}
scenarios=${SCENARIOS:-"opponent mixed clock"}
command -v wrk >/dev/null || { echo "bench/server_load.sh: wrk is missing (scripts/setup)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target realmtap-server realmtap-cli >/dev/null
server=build/release/server/realmtap-server
cli=build/release/realmtap-cli

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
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
"$server" --config "$work/server.conf" > "$work/out.txt" 2> "$work/log.txt" &
pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/out.txt" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/out.txt")
[ -n "$url" ] || { echo "the server did not start:" >&2; cat "$work/log.txt" >&2; exit 1; }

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

export BENCH_DIR="$PWD/bench" BENCH_BODY_FILE="$work/clock.body"
printf '%-9s %11s %12s %9s %9s %7s\n' scenario connections requests/s p50_ms p99_ms errors
for scenario in $scenarios; do
  for c in $connections; do
    threads=$(( c < 4 ? c : 4 ))
    line=$(wrk -t "$threads" -c "$c" -d "$duration" -s "bench/server_$scenario.lua" "$url" | grep '^RESULT')
    read -r rps p50 p99 errors <<<"$(sed -E 's/RESULT requests_per_s=([0-9.]+) p50_ms=([0-9.]+) p99_ms=([0-9.]+) errors=([0-9]+)/\1 \2 \3 \4/' <<<"$line")"
    printf '%-9s %11s %12s %9s %9s %7s\n' "$scenario" "$c" "$rps" "$p50" "$p99" "$errors"
  done
done
