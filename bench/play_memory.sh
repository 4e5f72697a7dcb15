#!/usr/bin/env bash
# Peak memory (maximum resident set) and wall time of headless play and replay over one game day
# and over thirty: what a long run holds must not grow with the game time it covers.
#
#   bench/play_memory.sh              # Release build; 1 and 30 game days
#   DAYS="1 7 30" bench/play_memory.sh
#
# Each length runs three times on a new store: play with the automatic player tapping 5 times a
# second; play without taps, recorded; and the replay of that recording on a copy of the store it
# started from. (A recording of a tapping player passes the script bounds after about two days,
# so the replay row uses the recording without taps.)
set -euo pipefail
cd "$(dirname "$0")/.."
days=${DAYS:-"1 30"}
command -v /usr/bin/time >/dev/null || { echo "bench/play_memory.sh: needs /usr/bin/time" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target realmtap-cli >/dev/null
cli=$PWD/build/release/realmtap-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'assets_dir = %s/assets\ndevice_language = en\ndevice_country = US\n' "$PWD" > "$work/config"

# Runs realmtap-cli with the arguments and prints one row: label, peak memory, wall time.
measure() {
  local label=$1 kilobytes wall
  shift
  /usr/bin/time -f "%M %e" -o "$work/time" "$cli" --config "$work/config" "$@" > "$work/out" || { cat "$work/out" "$work/time" >&2; exit 1; }
  read -r kilobytes wall < "$work/time"
  awk -v label="$label" -v kb="$kilobytes" -v s="$wall" \
    'BEGIN { printf "%-44s %10.1f MiB %10.1f s\n", label, kb / 1024, s }'
}

printf '%-44s %14s %12s\n' "run" "peak memory" "wall time"
for d in $days; do
  seconds=$(( d * 86400 ))
  rm -rf "$work/tapping" "$work/quiet" "$work/copy" "$work/run.txt"
  "$cli" --config "$work/config" save init --store "$work/tapping" > /dev/null
  measure "play, $d game day(s), 5 taps/s" play --store "$work/tapping" --seconds "$seconds"
  "$cli" --config "$work/config" save init --store "$work/quiet" > /dev/null
  cp -r "$work/quiet" "$work/copy"
  measure "play, $d game day(s), no taps, recorded" play --store "$work/quiet" --seconds "$seconds" \
    --taps-per-second 0 --record "$work/run.txt"
  measure "replay of it, $d game day(s)" replay "$work/run.txt" --store "$work/copy"
  cmp -s "$work/quiet/store.kv" "$work/copy/store.kv" || echo "  (the replay ended on another store)"
done
echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) cores"
