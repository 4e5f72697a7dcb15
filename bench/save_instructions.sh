#!/bin/sh
# Instructions of one SaveDataAll, counted by callgrind (independent of the machine's load).
#
#     bench/save_instructions.sh [BENCH_SAVE] [FILTER]
#
# BENCH_SAVE defaults to build/release/bench/bench_save, FILTER to 'BM_SaveDataAll$' (give
# 'BM_SaveDataAllAfterPlay$' for the save after a minute of play). The benchmark runs twice
# under callgrind, collecting only inside SaveDataAll, with two different numbers of
# iterations; the difference of the two counts divided by the difference of the two numbers of
# saves is the cost of one save, without the first save of the set-up (which makes everything
# anew) and without the benchmark's own work. The store is on /dev/shm, as for the timings.
set -eu
bench=${1:-build/release/bench/bench_save}
filter=${2:-'BM_SaveDataAll$'}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for time in 0.01 0.2; do
    TMPDIR=/dev/shm valgrind --tool=callgrind --callgrind-out-file="$work/out.$time" \
        '--toggle-collect=GameApplication::SaveDataAll*' "$bench" \
        --benchmark_filter="$filter" --benchmark_min_time=$time >/dev/null 2>&1
done
python3 - "$work/out.0.01" "$work/out.0.2" <<'EOF'
import re
import sys


def saves_and_instructions(path):
    names, saves, total = {}, 0, 0
    lines = open(path).read().split('\n')
    for i, line in enumerate(lines):
        named = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
        if named:
            if named.group(3):
                names[named.group(2)] = named.group(3)
            if named.group(1) == 'cfn' and 'GameApplication::SaveDataAll' in names.get(named.group(2), ''):
                saves += int(re.match(r'calls=(\d+)', lines[i + 1]).group(1))
        summary = re.match(r'summary: (\d+)', line)
        if summary:
            total = int(summary.group(1))
    return saves, total


few, many = saves_and_instructions(sys.argv[1]), saves_and_instructions(sys.argv[2])
print('%d and %d saves: %.0f instructions a save' %
      (few[0], many[0], (many[1] - few[1]) / (many[0] - few[0])))
EOF
