#!/usr/bin/env bash
# realmtap-server under hostile clients on loopback (bench/hostile_clients.py): ordinary requests
# timed while 2,000 connections idle, trickle their headers, or both; then header floods, with
# the server's memory before and after. Prints one RESULT line per run and the server's resident
# memory (VmRSS, and VmHWM: the most it ever held).
#
#   bench/server_hostile.sh                     # Release build, SQLite, the default settings
#   SECONDS_EACH=30 HOSTILE=4000 bench/server_hostile.sh
#   EXTRA_SETTINGS='server_threads = 64' bench/server_hostile.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_EACH:-15}
hostile=${HOSTILE:-2000}

cmake --preset release >/dev/null
cmake --build --preset release --target realmtap-server >/dev/null
server=build/release/realmtap-server

work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
cat > "$work/server.conf" <<CONF
server_listen = 127.0.0.1:0
server_database = $work/bench.sqlite
platform_service = realmtap-bench
platform_pass_phrase = $(head -c 24 /dev/urandom | base64)
${EXTRA_SETTINGS:-}
CONF
"$server" --config "$work/server.conf" > "$work/out.txt" 2> "$work/log.txt" &
pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/out.txt" && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*://p' "$work/out.txt")
[ -n "$port" ] || { echo "the server did not start:" >&2; cat "$work/log.txt" >&2; exit 1; }
memory() { grep -E '^(VmRSS|VmHWM)' "/proc/$pid/status" | tr -s ' \t' ' ' | tr '\n' ' '; echo; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "memory at start: $(memory)"
half=$(( hostile / 2 ))
for mix in "0 0" "$hostile 0" "0 $hostile" "$half $half"; do
  read -r idle slow <<<"$mix"
  python3 bench/hostile_clients.py --port "$port" --idle "$idle" --slow "$slow" --seconds "$seconds"
done
echo "memory after the slow clients: $(memory)"
python3 bench/hostile_clients.py --port "$port" --header-flood 8 --flood-mib 128
python3 bench/hostile_clients.py --port "$port" --header-flood 200 --flood-mib 8
echo "memory after the header floods: $(memory)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
