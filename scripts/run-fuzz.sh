#!/usr/bin/env bash
# Runs one libFuzzer target for a few seconds: run-fuzz.sh <binary> <seed dir> <work dir> <seconds>
# New corpus entries and crash artifacts go to the work dir, never into the source tree.
# FJ_FUZZ_SECONDS in the environment overrides the seconds (a longer run from
# the same build: FJ_FUZZ_SECONDS=60 ctest -L fuzz).
set -euo pipefail
bin=$1 seeds=$2 work=$3 secs=${FJ_FUZZ_SECONDS:-$4}
mkdir -p "$work/corpus" "$seeds"
exec "$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
