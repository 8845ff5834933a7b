#!/usr/bin/env bash
# Runs one libFuzzer target for a few seconds: run-fuzz.sh <binary> <seed dir> <work dir> <seconds>
# New corpus entries and crash artifacts go to the work dir, never into the source tree.
# FJ_FUZZ_SECONDS in the environment overrides the seconds (a longer run from
# the same build: FJ_FUZZ_SECONDS=60 ctest -L fuzz).
set -euo pipefail
bin=$1 seeds=$2 work=$3 secs=${FJ_FUZZ_SECONDS:-$4}
if [[ ! "$secs" =~ ^[0-9]+$ ]] || ((secs < 1)); then
  echo "run-fuzz.sh: '$secs' is not a whole number of seconds above 0" >&2
  exit 2
fi
# libFuzzer stops once the whole seconds since its start exceed
# -max_total_time, so -max_total_time=N runs N + 1 seconds: one less runs
# the seconds asked for (0 would run for ever, so one second runs two).
limit=$((secs > 1 ? secs - 1 : 1))
mkdir -p "$work/corpus" "$seeds"
# -print_funcs=0: naming each newly covered function starts the symbolizer on
# the executable (some 100 MB of debug information) while the clock runs;
# a crash's stack is still symbolized.
exec "$bin" -max_total_time="$limit" -print_funcs=0 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=0 -artifact_prefix="$work/" "$work/corpus" "$seeds"
