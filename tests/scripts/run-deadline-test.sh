#!/usr/bin/env bash
# run-deadline-test.sh <path to run-deadline.sh>: run.sh's wait for the game
# ends at the deadline by the clock, however long each look takes. The clock
# and the sleeps are fakes: every sleep moves the fake clock by the time a
# look takes, and the test counts the looks.
set -uo pipefail
. "$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fake_ns=0
step_ms=100
sleeps=0
date() { echo "$fake_ns"; }
sleep() {
  sleeps=$((sleeps + 1))
  fake_ns=$((fake_ns + step_ms * 1000000))
}

# A process that lives through the whole test.
command sleep 60 &
alive=$!
trap 'kill "$alive" 2>/dev/null' EXIT

# case <ms per look> <seconds> <looks expected>
check() {
  step_ms=$1
  fake_ns=1700000000000000000
  sleeps=0
  wait_until_deadline "$alive" "$2"
  if ((sleeps != $3)); then
    fail "$2 s at $1 ms a look: $sleeps looks, expected $3"
  fi
}
# An idle machine: a tenth of a second a look.
check 100 2 20
# A busy machine: each look takes a quarter of a second, or a whole one.
check 250 2 8
check 1000 40 40
# No time at all: no look.
check 100 0 0

# A process that has ended is not waited for.
command true &
gone=$!
wait "$gone"
sleeps=0
wait_until_deadline "$gone" 10
((sleeps == 0)) || fail "waited $sleeps looks for an ended process"

((failures == 0)) && echo "run-deadline: all cases pass"
exit $((failures > 0))
