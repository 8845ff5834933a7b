#!/usr/bin/env bash
# Lists the slowest CTest tests of the last run in a build folder, and the
# slowest GoogleTest cases in them (a test executable runs as several CTest
# shards, so a slow shard is named by its slowest cases):
#   scripts/slowest-tests.sh [build folder (default build/test)] [count (default 15)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/test}
count=${2:-15}
log="$dir/Testing/Temporary/LastTest.log"
[[ -f "$log" ]] || { echo "slowest-tests: no test run in $dir" >&2; exit 1; }
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^Test time = / { printf "%8.2f s  %s\n", $4, name }' "$log" | sort -rn | awk -v n="$count" 'NR <= n'
echo "slowest cases:"
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /^\[       OK \] .* \([0-9]+ ms\)$/ {
       ms = $(NF - 1); sub(/^\(/, "", ms)
       printf "%8.2f s  %s (%s)\n", ms / 1000, $4, name }' "$log" | sort -rn | awk -v n="$count" 'NR <= n'
