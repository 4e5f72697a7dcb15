#!/usr/bin/env bash
# The desktop window's resident memory and threads: starts the release game on a fresh store under
# Xvfb, reads /proc after it has settled on the title (default 10 s), and lets it quit.
#
#   bench/window_memory.sh [build/release/realmtap]
set -euo pipefail
game=${1:-build/release/realmtap}
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1024x768x24" "$game" --store "$store" \
  --screenshot "$store/shot.png" --after "${AFTER:-14}" >/dev/null 2>&1 &
sleep "${WAIT:-10}"
pid=$(pgrep -n -f -- "--store $store")
grep -E "VmRSS|Threads" "/proc/$pid/status"
echo "threads by name:"
for t in /proc/"$pid"/task/*; do cat "$t/comm"; done | sort | uniq -c
wait || true
